import { Box3, Vector3, type Object3D } from 'three';
import { ArcArrayCommand, DuplicateCommand, LinearArrayCommand, MirrorCommand, worldBox } from '../commands';
import { DistributeOnTrussCommand } from '../commands/distribute-on-truss';
import {
  betweenPointsPositions,
  distributionLength,
  extentAlongTruss,
  fitsInSpan,
  fullLengthPositions,
  orderAlongTruss,
  type ChordOffset
} from './truss-layout';
import type { Vector3Tuple } from '../scene-model';
import type { CommandHistory } from './command-history';
import { Manager } from './manager';
import { copyWithOffset, type PlacedCopy } from './object-copy';
import type { RiggingManager } from './rigging-manager';
import type { SelectionManager } from './selection-manager';
import type { TransformManager } from './transform-manager';

export type CloneAxis = 'x' | 'y' | 'z';
export type ArcPlane = 'xz' | 'xy' | 'yz';
export type MirrorPivot = 'extremity' | 'center';
export type MirrorDirection = 'x+' | 'x-' | 'y+' | 'y-' | 'z+' | 'z-';

export interface BetweenResult {
  distributed: number;
  overflow: boolean;
  attempted: number;
}

const DUPLICATE_OFFSET = new Vector3(0.5, 0, 0.5);
const ON_AXIS: ChordOffset = { y: 0, z: 0 };
const MIN_AXIS_OFFSET = 0.5;

function along(axis: CloneAxis, distance: number): Vector3 {
  return new Vector3().setComponent('xyz'.indexOf(axis), distance);
}

// A point on the arc's circle; the source stands at the start angle.
function arcPoint(plane: ArcPlane, angle: number, radius: number): Vector3 {
  const sin = Math.sin(angle) * radius;
  const cos = Math.cos(angle) * radius;
  if (plane === 'xz') return new Vector3(sin, 0, cos);
  if (plane === 'xy') return new Vector3(cos, sin, 0);
  return new Vector3(0, sin, cos);
}

// Copies of the selection: duplicates, clones beside it, pastes, arrays and mirror images;
// and the selection spread along a truss. Each operation is one undo step for all its objects;
// the automatic patch of each fixture copy is a step of its own, stacked before it.
export interface CloneManagerOptions {
  scene: Object3D;
  selection: SelectionManager;
  history: CommandHistory;
  // What was added or taken out again.
  onDirty: (changed: readonly Object3D[]) => void;
  // What was spread along a truss.
  onMoved: (moved: readonly Object3D[]) => void;
  transform: Pick<TransformManager, 'getTrueParent'>;
  onObjectsAdded: (objects: readonly Object3D[]) => void;
  rigging: RiggingManager;
  onClonesChanged: () => void;
}

export class CloneManager extends Manager {
  readonly scene: Object3D;
  readonly rigging: RiggingManager;
  private readonly selection: SelectionManager;
  private readonly history: CommandHistory;
  private readonly onDirty: (changed: readonly Object3D[]) => void;
  private readonly onMoved: (moved: readonly Object3D[]) => void;
  private readonly transform: Pick<TransformManager, 'getTrueParent'>;
  private readonly onObjectsAdded: (objects: readonly Object3D[]) => void;
  private readonly onClonesChanged: () => void;

  constructor(options: CloneManagerOptions) {
    super();
    this.scene = options.scene;
    this.rigging = options.rigging;
    this.selection = options.selection;
    this.history = options.history;
    this.onDirty = options.onDirty;
    this.onMoved = options.onMoved;
    this.transform = options.transform;
    this.onObjectsAdded = options.onObjectsAdded;
    this.onClonesChanged = options.onClonesChanged;
  }

  duplicate(): void {
    this.copyAndSelect(this.selection.getSelectedObjects(), DUPLICATE_OFFSET);
  }

  // Flush beside the selection on the positive axis, at least half a metre away.
  cloneOnAxis(axis: CloneAxis): void {
    const selected = this.selection.getSelectedObjects();
    if (selected.length === 0) return;
    const size = worldBox(selected).getSize(new Vector3());
    this.copyAndSelect(selected, along(axis, Math.max(size[axis], MIN_AXIS_OFFSET)));
  }

  // The centre of the objects' origins lands on the point in X and Z.
  pasteAtPosition(objects: Object3D[], point: Vector3): void {
    if (objects.length === 0) return;
    const origins = objects.map((object) => {
      object.updateWorldMatrix(true, false);
      return new Vector3().setFromMatrixPosition(object.matrixWorld);
    });
    const centre = new Box3().setFromPoints(origins).getCenter(new Vector3());
    this.copyAndSelect(objects, new Vector3(point.x - centre.x, 0, point.z - centre.z));
  }

  linearArray(axis: CloneAxis, count: number, spacing: number): void {
    const selected = this.selection.getSelectedObjects();
    if (selected.length === 0 || count < 2) return;
    const placed: PlacedCopy[] = [];
    for (let n = 1; n < count; n++) {
      for (const source of selected) placed.push(this.copy(source, along(axis, spacing * n), `_${n}`));
    }
    this.addCopies(LinearArrayCommand, placed);
  }

  arcArray(plane: ArcPlane, count: number, radius: number, start: number, end: number): void {
    const selected = this.selection.getSelectedObjects();
    if (selected.length === 0 || count < 2) return;
    // A whole turn spreads the copies evenly round it, none on the source's own place.
    const fullTurn = Math.abs(end - start) >= 2 * Math.PI - 1e-9;
    const step = (end - start) / (fullTurn ? count : count - 1);
    const origin = arcPoint(plane, start, radius);
    const placed: PlacedCopy[] = [];
    for (let n = 1; n < count; n++) {
      const offset = arcPoint(plane, start + step * n, radius).sub(origin);
      for (const source of selected) placed.push(this.copy(source, offset, `_arc${n}`));
    }
    this.addCopies(ArcArrayCommand, placed);
  }

  // Copies moved to the far side of a plane on the selection's edge or through its centre;
  // they keep their source's orientation. Answers the number of copies.
  mirror(pivotMode: MirrorPivot, direction: MirrorDirection): number {
    const selected = this.selection.getSelectedObjects();
    if (selected.length === 0) return 0;
    const box = worldBox(selected);
    if (box.isEmpty()) return 0;
    const axis = direction[0] as CloneAxis;
    const pivot =
      pivotMode === 'center' ? (box.min[axis] + box.max[axis]) / 2 : direction.endsWith('+') ? box.max[axis] : box.min[axis];
    const placed = selected.map((source) => {
      const position = new Vector3().setFromMatrixPosition(source.matrixWorld);
      return this.copy(source, along(axis, 2 * (pivot - position[axis])), '_mirror');
    });
    this.addCopies(MirrorCommand, placed);
    return placed.length;
  }

  // The selection other than the truss, spread over the truss's length and rigged on it.
  distributeOnTruss(truss: Object3D, chordOffset: ChordOffset = ON_AXIS): number {
    const objects = this.objectsAlong(truss);
    if (objects.length === 0) return 0;
    this.runDistribution(objects, truss, fullLengthPositions(distributionLength(truss), objects.length, chordOffset));
    return objects.length;
  }

  // The same between two truss-local points, when the objects' lengths along the truss fit.
  distributeBetweenOnTruss(truss: Object3D, x1: number, x2: number, chordOffset: ChordOffset = ON_AXIS): BetweenResult {
    const objects = this.objectsAlong(truss);
    if (objects.length === 0) return { distributed: 0, overflow: false, attempted: 0 };
    const n = objects.length;
    const extents = objects.map((object) => extentAlongTruss(object, truss));
    if (!fitsInSpan(Math.abs(x2 - x1), extents)) return { distributed: 0, overflow: true, attempted: n };
    this.runDistribution(objects, truss, betweenPointsPositions(x1, x2, n, chordOffset));
    return { distributed: n, overflow: false, attempted: n };
  }

  private objectsAlong(truss: Object3D): Object3D[] {
    const others = this.selection.getSelectedObjects().filter((object) => object !== truss);
    return orderAlongTruss(others, truss);
  }

  private runDistribution(objects: Object3D[], truss: Object3D, points: Vector3Tuple[]): void {
    this.history.do(new DistributeOnTrussCommand(objects, truss, points, this.rigging, this.onMoved));
  }

  private copy(source: Object3D, offset: Vector3, suffix: string): PlacedCopy {
    return copyWithOffset(source, offset, suffix, this.transform.getTrueParent);
  }

  private copyAndSelect(sources: Object3D[], offset: Vector3): void {
    if (sources.length === 0) return;
    const placed = sources.map((source) => this.copy(source, offset, '_copy'));
    const copies = placed.map(({ copy }) => copy);
    this.history.applyAndRecord(new DuplicateCommand(copies, placed.map(({ parent }) => parent), this.onDirty, this.onObjectsAdded));
    this.selection.selectMultiple(copies);
  }

  private addCopies(
    Command: typeof LinearArrayCommand | typeof ArcArrayCommand | typeof MirrorCommand,
    placed: PlacedCopy[]
  ): void {
    const copies = placed.map(({ copy }) => copy);
    const parents = placed.map(({ parent }) => parent);
    this.history.applyAndRecord(new Command(copies, parents, this.onDirty, this.onObjectsAdded, this.onClonesChanged));
  }
}
