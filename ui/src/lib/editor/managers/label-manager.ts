import { Vector3, type Camera, type Object3D, type Sprite } from 'three';
import { defaultLabelConfig, labelSlotOffsets, normalizeLabelSlot } from '../labels/label-config';
import type { LabelConfig } from '../show-document/records/labels';
import { labelLines } from '../labels/label-lines';
import { LABEL_SPRITE_NAME, buildLabelSprite, freeLabelSprite } from '../labels/label-sprite';
import { Manager } from './manager';

interface ActiveLabel {
  sprite: Sprite;
  object: Object3D;
  dx: number;
  dy: number;
  // What the sprite shows: its slot and lines.
  shows: string;
}

// Work vectors of the per-frame placement.
const right = new Vector3();
const up = new Vector3();
const point = new Vector3();

// The 3D labels: the label setup and the sprites it gave the labelled objects.
export class LabelManager extends Manager {
  private config: LabelConfig = defaultLabelConfig();
  // The setup the labels were built for, and the labels of each object.
  private builtFor: LabelConfig | null = null;
  private labels = new Map<Object3D, ActiveLabel[]>();

  constructor(private readonly scene: Object3D) {
    super();
  }

  // The setup itself: callers copy it before keeping it.
  getConfig(): LabelConfig {
    return this.config;
  }

  setConfig(config: LabelConfig): void {
    this.config = { ...config, slots: (config.slots ?? []).map(normalizeLabelSlot) };
  }

  setVisible(enabled: boolean): void {
    this.config = { ...this.config, enabled };
  }

  // Whether the labels were built for the current setup; a new setup draws them all again.
  isCurrent(): boolean {
    return this.builtFor === this.config;
  }

  // Only the labels whose lines changed are drawn again; a new setup draws them all. Objects
  // left out lose their labels. Sprites that duplication copied onto an object are dropped too.
  updateFixtures(objects: Object3D[], camera: Camera): void {
    if (!this.isCurrent()) this.clearAllLabels();
    this.builtFor = this.config;
    const listed = new Set(objects);
    for (const object of [...this.labels.keys()]) if (!listed.has(object)) this.relabel(object, false, camera);
    camera.updateMatrixWorld();
    for (const object of objects) this.relabel(object, true, camera);
  }

  // The labels of these objects only, under the setup they were built for: those still shown
  // are brought up to date, the others lose theirs.
  updateSome(objects: Iterable<Object3D>, isShown: (object: Object3D) => boolean, camera: Camera): void {
    camera.updateMatrixWorld();
    for (const object of objects) this.relabel(object, isShown(object), camera);
  }

  // The camera's world matrix is current.
  private relabel(object: Object3D, shown: boolean, camera: Camera): void {
    const before = this.labels.get(object) ?? [];
    const labels = shown && this.config.enabled ? this.labelsOf(object, before, camera) : [];
    if (labels.length > 0) this.labels.set(object, labels);
    else this.labels.delete(object);
    for (const label of before) if (!labels.includes(label)) drop(label);
    const kept = new Set(labels.map(({ sprite }) => sprite));
    for (const stray of object.children.filter((child) => isLabelSprite(child) && !kept.has(child as Sprite))) stray.removeFromParent();
  }

  // The object's labels, one per slot with lines, reusing those that show the same (the frames
  // keep them placed).
  private labelsOf(object: Object3D, shown: ActiveLabel[], camera: Camera): ActiveLabel[] {
    const labels: ActiveLabel[] = [];
    for (const slot of this.config.slots) {
      const lines = labelLines(object, slot);
      if (lines.length === 0) continue;
      const shows = [slot.position, ...lines.map(({ text, color }) => `${color} ${text}`)].join('\n');
      let label = shown.find((old) => old.shows === shows && old.sprite.parent === object);
      if (!label) {
        label = { sprite: buildLabelSprite(lines), object, ...labelSlotOffsets[slot.position], shows };
        object.add(label.sprite);
        place(label, camera);
      }
      labels.push(label);
    }
    return labels;
  }

  orientLabels(camera: Camera): void {
    if (this.labels.size === 0) return;
    camera.updateMatrixWorld();
    for (const labels of this.labels.values()) for (const label of labels) place(label, camera);
  }

  clearAllLabels(): void {
    for (const labels of this.labels.values()) for (const label of labels) drop(label);
    this.labels = new Map();
  }

  // Also finds label sprites that copies of labelled objects carried along.
  override dispose(): void {
    this.clearAllLabels();
    const strays: Sprite[] = [];
    this.scene.traverse((node) => {
      if (isLabelSprite(node)) strays.push(node as Sprite);
    });
    for (const sprite of strays) {
      sprite.removeFromParent();
      freeLabelSprite(sprite);
    }
    super.dispose();
  }
}

function drop({ sprite }: ActiveLabel): void {
  sprite.removeFromParent();
  freeLabelSprite(sprite);
}

const isLabelSprite = (node: Object3D) => node.name === LABEL_SPRITE_NAME;

// The label keeps its side on screen: offset along the camera's right and up, in the object's
// space. The camera's world matrix is current.
function place({ sprite, object, dx, dy }: ActiveLabel, camera: Camera): void {
  right.setFromMatrixColumn(camera.matrixWorld, 0).normalize();
  up.setFromMatrixColumn(camera.matrixWorld, 1).normalize();
  object.getWorldPosition(point);
  point.addScaledVector(right, dx).addScaledVector(up, dy);
  sprite.position.copy(object.worldToLocal(point));
}
