import { Box3, Matrix4, Object3D, Quaternion, Vector3 } from 'three';
import { WorldFrames, lineage, rawParent, setLocalTurn } from '../scene-model';

interface Start {
  object: Object3D;
  world: Matrix4;
}

const change = new Matrix4();
const target = new Matrix4();
const local = new Matrix4();
const IDENTITY = new Matrix4();
const turn = new Quaternion();
const offset = new Vector3();

// Whether the matrix only moves: no turn, no scale.
function onlyMoves(matrix: Matrix4): boolean {
  const e = matrix.elements;
  return e[0] === 1 && e[1] === 0 && e[2] === 0 && e[4] === 0 && e[5] === 1 && e[6] === 0 && e[8] === 0 && e[9] === 0 && e[10] === 1;
}

// The objects that no other of them holds: one inside a selected object moves with it.
function outermost(objects: readonly Object3D[]): Object3D[] {
  const chosen = new Set(objects);
  return objects.filter((object) => !object.parent || ![...lineage(object.parent, rawParent)].some((node) => chosen.has(node)));
}

// What the gizmo holds for a multiple selection: a point at the centre of the objects'
// origins. Every change of it is carried into each object's own transform, under the
// object's own parent, so selecting never moves an object out of its place in the show.
// The point lives outside the scene, so no walk over the show ever meets it.
export class SelectionPivot {
  readonly object = new Object3D();
  private starts: Start[] = [];
  private readonly startInverse = new Matrix4();

  constructor() {
    this.object.name = 'SelectionPivot';
    // The gizmo asks for its object's parent.
    new Object3D().add(this.object);
  }

  // At the centre of the box around the objects' origins, with no turn and unit scale.
  placeAt(objects: readonly Object3D[]): void {
    const origins = objects.map((object) => {
      object.updateWorldMatrix(true, false);
      return new Vector3().setFromMatrixPosition(object.matrixWorld);
    });
    new Box3().setFromPoints(origins).getCenter(this.object.position);
    this.object.quaternion.identity();
    this.object.scale.set(1, 1, 1);
    this.begin(objects);
  }

  // Notes where the pivot and the objects are; the changes that follow start from here.
  begin(objects: readonly Object3D[]): void {
    this.object.updateMatrixWorld(true);
    this.startInverse.copy(this.object.matrixWorld).invert();
    this.starts = outermost(objects).map((object) => {
      object.updateWorldMatrix(true, false);
      return { object, world: object.matrixWorld.clone() };
    });
  }

  // Gives each object the move, turn and scale the pivot made since the start. A plain move
  // changes only the objects' positions, so their angles stay exactly as they were.
  apply(): void {
    this.object.updateMatrixWorld(true);
    change.multiplyMatrices(this.object.matrixWorld, this.startInverse);
    const frames = new WorldFrames();
    const moveOnly = onlyMoves(change);
    for (const { object, world } of this.starts) {
      target.multiplyMatrices(change, world);
      const parent = object.parent ? frames.inverse(object.parent) : IDENTITY;
      if (moveOnly) {
        object.position.copy(offset.setFromMatrixPosition(target).applyMatrix4(parent));
      } else {
        local.multiplyMatrices(parent, target).decompose(object.position, turn, object.scale);
        setLocalTurn(object, turn);
      }
      object.updateWorldMatrix(false, false);
    }
  }
}
