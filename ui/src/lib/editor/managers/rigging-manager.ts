import { Euler, MathUtils, Matrix4, Quaternion, Vector3, type Object3D } from 'three';
import {
  WorldFrames,
  isWithin,
  keepPlacesIn,
  setLocalPose,
  setLocalTurn,
  type PlaceKeeper,
  type RiggingRecord,
  type Vector3Tuple
} from '../scene-model';
import { Manager } from './manager';
import { mergeChanges, showChange, type ShowChange } from './show-change';

type Rigged = Object3D & { rigging?: RiggingRecord; mvrPosition?: string };

// Sliding clamps to a truss of this length when it names none.
const FALLBACK_SLIDE_LENGTH = 3;
// A place set this near the line an object hangs on (through its height and depth on the
// truss, along the truss) is on it: tables and cards round places to centimetres.
const ON_LINE = 0.005 + 1e-6;

// An object an edit took off its truss.
export interface Detachment {
  object: Object3D;
  truss: Object3D;
}

// Work values of placing and sliding, which run for every selected object on every drag step.
const point = new Vector3();
const place = { local: new Matrix4(), pose: new Matrix4(), position: new Vector3(), rotation: new Quaternion(), euler: new Euler() };
const UNIT = new Vector3(1, 1, 1);
const RIGID = 1e-9;

// A truss's frame as a parent sees it; the turn is there when the frame neither scales nor mirrors.
interface SeenFrame {
  matrix: Matrix4;
  turn: Quaternion | null;
}

function seenFrame(matrix: Matrix4): SeenFrame {
  const [turn, scale] = [new Quaternion(), new Vector3()];
  matrix.decompose(new Vector3(), turn, scale);
  const rigid = [scale.x, scale.y, scale.z].every((s) => Math.abs(s - 1) < RIGID);
  return { matrix, turn: rigid ? turn : null };
}

function worldRotationOf(object: Object3D): Quaternion {
  const rotation = new Quaternion();
  object.matrixWorld.decompose(new Vector3(), rotation, new Vector3());
  return rotation;
}

// A run of placements on trusses that leaves the trusses and parents where they are (a drag
// step): each truss is found once, and its frame as each parent sees it worked out once.
class TrussFrames extends WorldFrames {
  private readonly found = new Map<string, Object3D | undefined>();
  private readonly seen = new Map<Object3D, Map<Object3D | null, SeenFrame>>();

  constructor(private readonly find: (uuid: string) => Object3D | undefined) {
    super();
  }

  truss(uuid: string): Object3D | undefined {
    if (!this.found.has(uuid)) this.found.set(uuid, this.find(uuid));
    return this.found.get(uuid);
  }

  // The truss's world matrix in the parent's space (the world's without a parent).
  inParent(truss: Object3D, parent: Object3D | null): SeenFrame {
    let byParent = this.seen.get(truss);
    if (!byParent) this.seen.set(truss, (byParent = new Map()));
    let frame = byParent.get(parent);
    if (!frame) {
      const world = this.world(truss);
      frame = seenFrame(parent ? new Matrix4().multiplyMatrices(this.inverse(parent), world) : world.clone());
      byParent.set(parent, frame);
    }
    return frame;
  }
}

const alongTruss = (truss: Object3D, x: number): number => {
  const length = (truss as Object3D & { length?: number }).length || FALLBACK_SLIDE_LENGTH;
  return MathUtils.clamp(x, -length / 2, length / 2);
};

// Objects rigged on trusses: each follows its truss at a place in the truss's frame and
// can only slide along the truss's length. Every place an edit sets in the scene comes here
// (the scene's place keeper), so that what hangs on a truss and its record never part.
export class RiggingManager extends Manager implements PlaceKeeper {
  private readonly index = new Map<string, Set<Rigged>>();
  // Trusses found by uuid; a hit counts only while the truss is still in the scene.
  private readonly trusses = new Map<string, Object3D>();
  // Trusses whose objects are being placed: a truss hanging, through others, on itself stops there.
  private readonly carrying = new Set<Object3D>();
  private detached: Detachment[] = [];

  // `onDetached` hears, once per task, of the objects edits took off their trusses; `edited`
  // of each object attached or detached.
  constructor(
    private readonly scene: Object3D,
    private readonly onDetached: (detached: Detachment[]) => void = () => {},
    private readonly edited: (change: ShowChange) => void = () => {}
  ) {
    super();
    this.register(keepPlacesIn(scene, this));
  }

  // Without a position and rotation the object stays exactly where it is.
  attach(object: Rigged, truss: Object3D, localPosition?: Vector3Tuple, localRotation?: Vector3Tuple): void {
    truss.updateWorldMatrix(true, false);
    object.updateWorldMatrix(true, false);
    const position: Vector3Tuple = localPosition
      ? [...localPosition]
      : truss.worldToLocal(new Vector3().setFromMatrixPosition(object.matrixWorld)).toArray();
    const rotation: Vector3Tuple = localRotation ? [...localRotation] : this.relativeRotation(object, truss);
    // The truss in hand is the one its uuid finds; no search of the show for it.
    this.trusses.set(truss.uuid, truss);
    this.rehang(object, { trussUuid: truss.uuid, localPosition: position, localRotation: rotation });
    this.edited(mergeChanges(showChange.moved([object]), showChange.stored([object])));
  }

  // The object stays where it is.
  detach(object: Rigged): void {
    if (!object.rigging) return;
    this.unhang(object);
    this.edited(showChange.stored([object]));
  }

  private unhang(object: Rigged): void {
    if (!object.rigging) return;
    const uuid = object.rigging.trussUuid;
    const set = this.index.get(uuid);
    set?.delete(object);
    if (set?.size === 0) this.index.delete(uuid);
    delete object.rigging;
  }

  getRiggedFixtures(trussUuid: string): Object3D[] {
    return [...(this.index.get(trussUuid) ?? [])];
  }

  syncFromTruss(truss: Object3D): void {
    const objects = this.index.get(truss.uuid);
    if (!objects || this.carrying.has(truss)) return;
    this.carrying.add(truss);
    try {
      const frames = this.trussFrames();
      for (const object of objects) this.placeOn(object, truss, frames);
    } finally {
      this.carrying.delete(truss);
    }
  }

  // Called with the objects the gizmo moved: the trusses among them carry their objects along.
  syncFromTransformedObjects(objects: Object3D[]): void {
    for (const object of objects) if (this.index.has(object.uuid)) this.syncFromTruss(object);
  }

  // Keeps a moved attached object on its truss: only its place along the truss is taken.
  slideFromWorld(object: Rigged): boolean {
    return this.slideAlong([object]) === 1;
  }

  // The same for every object a drag step moved; the trusses' and parents' frames are worked
  // out once for the step. Answers how many objects slid.
  slideAlong(objects: Iterable<Rigged>): number {
    const frames = this.trussFrames();
    let slid = 0;
    for (const object of objects) {
      const record = object.rigging;
      const truss = record && frames.truss(record.trussUuid);
      if (!record || !truss) continue;
      // Where the parent's frame now puts the object's origin, in the truss's frame.
      point.copy(object.position);
      if (object.parent) point.applyMatrix4(frames.world(object.parent));
      const local = point.applyMatrix4(frames.inverse(truss));
      record.localPosition = [alongTruss(truss, local.x), record.localPosition[1], record.localPosition[2]];
      this.placeOn(object, truss, frames);
      slid += 1;
    }
    return slid;
  }

  // An edit set the object's place: each object hanging on a truss in its subtree slides along
  // its truss (a set turn becomes its turn there) when the place is on the line it hangs on,
  // else lets go of the truss; each truss in the subtree then carries what hangs on it.
  placeSet(object: Object3D, turned: boolean): void {
    const rigged: Rigged[] = [];
    const trusses: Object3D[] = [];
    object.traverse((node) => {
      if ((node as Rigged).rigging) rigged.push(node as Rigged);
      if (this.index.has(node.uuid)) trusses.push(node);
    });
    for (const node of rigged) this.settle(node, turned && node === object);
    for (const truss of trusses) this.syncFromTruss(truss);
  }

  rehang(object: Rigged, record: RiggingRecord): void {
    this.unhang(object);
    object.rigging = record;
    this.addToIndex(object);
    this.place(object);
  }

  private settle(object: Rigged, turned: boolean): void {
    const record = object.rigging!;
    const truss = this.findTruss(record.trussUuid);
    if (!truss) return;
    truss.updateWorldMatrix(true, false);
    object.updateWorldMatrix(true, false);
    const world = new Vector3().setFromMatrixPosition(object.matrixWorld);
    const local = truss.worldToLocal(world.clone());
    const [, y, z] = record.localPosition;
    if (truss.localToWorld(new Vector3(local.x, y, z)).distanceTo(world) > ON_LINE) {
      this.unhang(object);
      this.report({ object, truss });
      return;
    }
    record.localPosition = [alongTruss(truss, local.x), y, z];
    if (turned) record.localRotation = this.relativeRotation(object, truss);
    this.place(object);
  }

  // Told once the edits of this task are done.
  private report(detachment: Detachment): void {
    if (this.detached.push(detachment) > 1) return;
    queueMicrotask(() => {
      const detached = this.detached;
      this.detached = [];
      this.onDetached(detached);
    });
  }

  // A removed truss lets go of its objects; attached objects inside the removed subtree are detached.
  handleObjectRemoved(object: Object3D): void {
    const letGo = this.getRiggedFixtures(object.uuid);
    for (const rigged of letGo) this.unhang(rigged);
    object.traverse((node) => this.unhang(node as Rigged));
    if (letGo.length > 0) this.edited(showChange.stored(letGo));
  }

  // An attached object stands at its truss's position.
  getInheritedPositionUuid(object: Rigged): string | undefined {
    if (!object.rigging) return object.mvrPosition;
    return (this.findTruss(object.rigging.trussUuid) as Rigged | undefined)?.mvrPosition;
  }

  // One walk finds the rigged objects and one more the trusses they name, however many.
  rebuildIndex(): void {
    this.index.clear();
    this.trusses.clear();
    this.scene.traverse((node) => {
      if ((node as Rigged).rigging) this.addToIndex(node as Rigged);
    });
    this.findTrusses(new Set(this.index.keys()));
    for (const uuid of this.index.keys()) {
      const truss = this.trusses.get(uuid);
      if (truss) this.syncFromTruss(truss);
    }
  }

  // Each the first object of its uuid, as a search by uuid finds it.
  private findTrusses(uuids: Set<string>): void {
    if (uuids.size === 0) return;
    this.scene.traverse((node) => {
      if (uuids.delete(node.uuid)) this.trusses.set(node.uuid, node);
    });
  }

  private relativeRotation(object: Object3D, truss: Object3D): Vector3Tuple {
    const relative = worldRotationOf(truss).invert().multiply(worldRotationOf(object));
    const euler = new Euler().setFromQuaternion(relative, 'XYZ');
    return [euler.x, euler.y, euler.z];
  }

  private findTruss(uuid: string): Object3D | undefined {
    const known = this.trusses.get(uuid);
    if (known && known.uuid === uuid && isWithin(known, this.scene)) return known;
    const found = this.scene.getObjectByProperty('uuid', uuid);
    if (found) this.trusses.set(uuid, found);
    else this.trusses.delete(uuid);
    return found;
  }

  private addToIndex(object: Rigged): void {
    const uuid = object.rigging!.trussUuid;
    if (!this.index.has(uuid)) this.index.set(uuid, new Set());
    this.index.get(uuid)!.add(object);
  }

  private trussFrames(): TrussFrames {
    return new TrussFrames((uuid) => this.findTruss(uuid));
  }

  private place(object: Rigged): void {
    const frames = this.trussFrames();
    const truss = frames.truss(object.rigging!.trussUuid);
    if (truss) this.placeOn(object, truss, frames);
  }

  // World pose = truss × (local position, local rotation); the object's own scale stays.
  // Through a frame without scale the place and turn are carried over as they are. A truss
  // placed so carries what hangs on it.
  private placeOn(object: Rigged, truss: Object3D, frames: TrussFrames): void {
    this.poseOn(object, truss, frames);
    if (this.index.has(object.uuid)) this.syncFromTruss(object);
  }

  private poseOn(object: Rigged, truss: Object3D, frames: TrussFrames): void {
    const { localPosition, localRotation } = object.rigging!;
    const frame = frames.inParent(truss, object.parent);
    place.position.fromArray(localPosition);
    place.rotation.setFromEuler(place.euler.set(localRotation[0], localRotation[1], localRotation[2], 'XYZ'));
    if (frame.turn) {
      object.position.copy(place.position.applyMatrix4(frame.matrix));
      setLocalTurn(object, place.rotation.premultiply(frame.turn));
      object.updateWorldMatrix(false, false);
      return;
    }
    place.local.compose(place.position, place.rotation, UNIT);
    setLocalPose(object, place.pose.multiplyMatrices(frame.matrix, place.local));
  }
}
