import type { Object3D } from 'three';
import { DistributeOnTrussCommand, type TrussRigging } from '../commands/distribute-on-truss';
import type { Vector3Tuple } from '../scene-model';
import {
  betweenPointsPositions,
  distributionLength,
  extentAlongTruss,
  fitsInSpan,
  fullLengthPositions,
  orderAlongTruss,
  type ChordOffset
} from '../rigging/truss-layout';
import type { CommandHistory } from './command-history';
import { Manager } from './manager';

// What the clone tools need of the scene manager.
export interface CloneScene {
  getSelectedObjects(): Object3D[];
  riggingManager?: TrussRigging;
  history: CommandHistory;
  files: { markDirty(): void };
}

export interface BetweenResult {
  distributed: number;
  overflow: boolean;
  attempted: number;
}

const ON_AXIS: ChordOffset = { y: 0, z: 0 };

// Copies of the selection and the distributions of the selection along a truss.
export class CloneManager extends Manager {
  constructor(private readonly scene: CloneScene) {
    super();
  }

  distributeOnTruss(truss: Object3D, chordOffset: ChordOffset = ON_AXIS): number {
    const objects = this.objectsFor(truss);
    if (!this.scene.riggingManager || objects.length === 0) return 0;
    this.runDistribution(objects, truss, fullLengthPositions(distributionLength(truss), objects.length, chordOffset));
    return objects.length;
  }

  distributeBetweenOnTruss(truss: Object3D, x1: number, x2: number, chordOffset: ChordOffset = ON_AXIS): BetweenResult {
    const objects = this.objectsFor(truss);
    if (!this.scene.riggingManager || objects.length === 0) return { distributed: 0, overflow: false, attempted: 0 };
    const n = objects.length;
    const extents = objects.map((object) => extentAlongTruss(object, truss));
    if (!fitsInSpan(Math.abs(x2 - x1), extents)) return { distributed: 0, overflow: true, attempted: n };
    this.runDistribution(objects, truss, betweenPointsPositions(x1, x2, n, chordOffset));
    return { distributed: n, overflow: false, attempted: n };
  }

  // The selection without the truss itself, in order along it.
  private objectsFor(truss: Object3D): Object3D[] {
    const others = this.scene.getSelectedObjects().filter((object) => object !== truss);
    return orderAlongTruss(others, truss);
  }

  private runDistribution(objects: Object3D[], truss: Object3D, points: Vector3Tuple[]): void {
    const markDirty = () => this.scene.files.markDirty();
    this.scene.history.do(new DistributeOnTrussCommand(objects, truss, points, this.scene.riggingManager!, markDirty));
    markDirty();
  }
}
