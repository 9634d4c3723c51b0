import type { Object3D } from 'three';
import { defaultLabelConfig, labelSlotOffsets, normalizeLabelSlot } from '../labels/label-config';
import { labelledIn, labelLines, type LabelLine } from '../labels/label-lines';
import { LabelSprites, type PlacedLabel } from '../labels/label-sprite';
import { isWithin } from '../scene-model';
import type { LabelConfig } from '../show-document/records/labels';
import { Manager } from './manager';
import { showChange, type ShowChange } from './show-change';

interface ActiveLabel extends PlacedLabel {
  lines: LabelLine[];
  // What the label shows: its slot and lines.
  shows: string;
}

// A copy of the setup, its slots read as the editor keeps them.
const normalized = (config: LabelConfig): LabelConfig => ({ ...config, slots: (config.slots ?? []).map(normalizeLabelSlot) });

interface LabelSources {
  // The show: its labelled objects carry the labels, which are drawn with it.
  scene: Object3D;
  // Hears of each edit of the label setup, which the show stores.
  edited?: (change: ShowChange) => void;
  // Asks for a frame that draws the labels as they are now.
  requestFrame?: () => void;
}

// The 3D labels: the label setup and the labels it gave the labelled objects, drawn together.
// The whole show is labelled anew only when the setup changes; a change of objects relabels
// those objects alone.
export class LabelManager extends Manager {
  private config: LabelConfig = defaultLabelConfig();
  // The setup the labels were built for, and the labels of each object.
  private builtFor: LabelConfig | null = null;
  private labels = new Map<Object3D, ActiveLabel[]>();
  private readonly scene: Object3D;
  private readonly sprites: LabelSprites;
  private readonly edited: (change: ShowChange) => void;
  private readonly requestFrame: () => void;

  constructor({ scene, edited = () => {}, requestFrame = () => {} }: LabelSources) {
    super();
    this.scene = scene;
    this.edited = edited;
    this.requestFrame = requestFrame;
    this.sprites = new LabelSprites(scene);
  }

  // The setup itself: callers copy it before keeping it.
  getConfig(): LabelConfig {
    return this.config;
  }

  setConfig(config: LabelConfig): void {
    this.config = normalized(config);
  }

  setVisible(enabled: boolean): void {
    this.config = { ...this.config, enabled };
  }

  // Labels shown or hidden (the L key): answers whether they are shown now.
  toggle(): boolean {
    const enabled = !this.config.enabled;
    this.setVisible(enabled);
    this.refresh();
    this.edited(showChange.records());
    return enabled;
  }

  // The show takes this setup and every label is drawn anew; the same setup again changes
  // nothing. The view operation that hands it on (a recall, an edit of the active view's
  // labels) reports the change.
  useSetup(config: LabelConfig): void {
    const next = normalized(config);
    if (JSON.stringify(next) === JSON.stringify(this.config)) return;
    this.config = next;
    this.refresh();
  }

  // Labels for every fixture and truss of the show, or only for the changed objects and those
  // inside them (none while labels are off); a new setup labels the whole show. Each drawing
  // places them for its camera.
  refresh(changed?: Iterable<Object3D>): void {
    if (!changed || !this.isCurrent()) this.updateFixtures(labelledIn([this.scene]));
    else if (this.config.enabled) this.updateSome(labelledIn(changed), (object) => isWithin(object, this.scene));
    this.requestFrame();
  }

  // Whether the labels were built for the current setup; a new setup asks for every object's.
  private isCurrent(): boolean {
    return this.builtFor === this.config;
  }

  // The lines of the object's labels, one list per slot that shows any, in setup order.
  labelsOf(object: Object3D): LabelLine[][] {
    return (this.labels.get(object) ?? []).map(({ lines }) => lines);
  }

  // Only the labels whose place or lines changed are built again, under a new setup too.
  // Objects left out lose their labels.
  updateFixtures(objects: Object3D[]): void {
    this.builtFor = this.config;
    const listed = new Set(objects);
    for (const object of [...this.labels.keys()]) if (!listed.has(object)) this.labels.delete(object);
    for (const object of objects) this.relabel(object, true);
    this.draw();
  }

  // The labels of these objects only, under the setup they were built for: those still shown
  // are brought up to date, the others lose theirs.
  updateSome(objects: Iterable<Object3D>, isShown: (object: Object3D) => boolean): void {
    for (const object of objects) this.relabel(object, isShown(object));
    this.draw();
  }

  private relabel(object: Object3D, shown: boolean): void {
    const labels = shown && this.config.enabled ? this.labelsFor(object) : [];
    if (labels.length > 0) this.labels.set(object, labels);
    else this.labels.delete(object);
  }

  // The object's labels, one per slot with lines, keeping those that show the same.
  private labelsFor(object: Object3D): ActiveLabel[] {
    const before = this.labels.get(object) ?? [];
    const labels: ActiveLabel[] = [];
    for (const slot of this.config.slots) {
      const lines = labelLines(object, slot);
      if (lines.length === 0) continue;
      const shows = [slot.position, ...lines.map(({ text, color }) => `${color} ${text}`)].join('\n');
      const kept = before.find((old) => old.shows === shows);
      labels.push(kept ?? { sprite: this.sprites.build(lines), object, ...labelSlotOffsets[slot.position], lines, shows });
    }
    return labels;
  }

  private draw(): void {
    const all: ActiveLabel[] = [];
    for (const labels of this.labels.values()) all.push(...labels);
    this.sprites.show(all);
  }

  // Before each drawing: the labels of every object (all), or of the objects under those
  // given, follow their objects' moves and changes; the labels turn to the camera themselves.
  follow(all: boolean, under: readonly Object3D[]): void {
    this.sprites.follow(all, under);
  }

  // Frees what the labels held: their meshes, textures and canvases.
  clearAllLabels(): void {
    this.labels = new Map();
    this.sprites.show([]);
  }

  override dispose(): void {
    this.clearAllLabels();
    this.sprites.dispose();
    super.dispose();
  }
}
