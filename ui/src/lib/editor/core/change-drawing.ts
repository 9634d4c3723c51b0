import type { Camera, Object3D } from 'three';
import { placementColumnIds } from '../columns/columns';
import type { LabelConfig } from '../show-document/records/labels';
import { relabelled, type ShowChange } from '../managers/show-change';
import type { DrawnChanges } from './shared-part-batches';

export interface ChangeDrawingOptions {
  batches: {
    refresh(): void;
    moved(objects: Iterable<Object3D>): void;
    changed(objects: Iterable<Object3D>): void;
    prepare(camera: Camera): DrawnChanges;
  };
  labels: { getConfig(): LabelConfig; follow(all: boolean, under: readonly Object3D[]): void };
  // Colours the node as the colour source and its own colours say.
  recolour: (node: Object3D) => void;
  // Relabels the objects, or the whole show.
  relabel: (objects?: readonly Object3D[]) => void;
  followSelection: () => void;
  requestFrame: () => void;
}

export interface DrawOptions {
  // Lines of labels may read differently (an edit); not so for a change of the drawing alone.
  relabel?: boolean;
  // The gizmo and the box follow the selection; the gizmo's own drag step moves them itself.
  followSelection?: boolean;
}

// What a change does to the drawing, in the frame after it: the redrawn objects coloured
// again, the slots of the moved and redrawn ones written, the labels whose lines may read
// differently relabelled (every one of a show built anew), and the gizmo and its box on the
// selection.
export class ChangeDrawing {
  private selectionMoved = false;

  constructor(private readonly options: ChangeDrawingOptions) {}

  draw(change: ShowChange, { relabel = true, followSelection = true }: DrawOptions = {}): void {
    const { batches } = this.options;
    if (change.rebuilt) batches.refresh();
    else for (const object of change.drawn) object.traverse(this.options.recolour);
    batches.moved(change.moved);
    batches.changed(change.drawn);
    // A show built anew is labelled anew, else the objects whose lines may read differently.
    const relabelling = this.labelsShowPlacement() ? [...relabelled(change), ...change.moved] : relabelled(change);
    if (change.rebuilt) this.options.relabel();
    else if (relabel && relabelling.length > 0) this.options.relabel(relabelling);
    const placed = change.rebuilt || change.moved.length > 0 || change.drawn.length > 0;
    if (followSelection && placed) this.selectionMoved = true;
    this.options.requestFrame();
  }

  // Before each drawing of the scene with the camera.
  prepare(camera: Camera): void {
    const { all, under } = this.options.batches.prepare(camera);
    this.options.labels.follow(all, under);
    if (!this.selectionMoved) return;
    this.selectionMoved = false;
    this.options.followSelection();
  }

  // Whether a label line shows where objects stand, so that moving them changes what it reads.
  private labelsShowPlacement(): boolean {
    const { enabled, slots } = this.options.labels.getConfig();
    return enabled && slots.some((slot) => slot.columns.some((column) => placementColumnIds.has(column.id)));
  }
}
