import { Euler, Matrix4, Quaternion, Vector3, type Object3D } from 'three';
import type { RiggingRecord } from '../scene-model';
import { Manager } from './manager';

type Rigged = Object3D & { rigging?: RiggingRecord };

// Objects rigged on trusses: each follows its truss at a place in the truss's frame.
export class RiggingManager extends Manager {
  private readonly index = new Map<string, Set<Rigged>>();

  constructor(private readonly scene: Object3D) {
    super();
  }

  attach(object: Rigged, truss: Object3D): void {
    truss.updateWorldMatrix(true, false);
    object.updateWorldMatrix(true, false);
    const local = new Matrix4().copy(truss.matrixWorld).invert().multiply(object.matrixWorld);
    const position = new Vector3();
    const rotation = new Quaternion();
    local.decompose(position, rotation, new Vector3());
    const euler = new Euler().setFromQuaternion(rotation, 'XYZ');
    this.detach(object);
    object.rigging = { trussUuid: truss.uuid, localPosition: position.toArray(), localRotation: [euler.x, euler.y, euler.z] };
    this.addToIndex(object);
    this.place(object);
  }

  detach(object: Rigged): void {
    if (!object.rigging) return;
    const set = this.index.get(object.rigging.trussUuid);
    set?.delete(object);
    if (set?.size === 0) this.index.delete(object.rigging.trussUuid);
    object.rigging = undefined;
  }

  // Lets go of everything attached to the object (a truss) and of every attached object in its subtree.
  handleObjectRemoved(object: Object3D): void {
    object.traverse((node) => {
      for (const attached of [...(this.index.get(node.uuid) ?? [])]) this.detach(attached);
      this.detach(node as Rigged);
    });
  }

  rebuildIndex(): void {
    this.index.clear();
    this.scene.traverse((node) => {
      if ((node as Rigged).rigging) this.addToIndex(node as Rigged);
    });
    for (const uuid of this.index.keys()) {
      for (const object of this.index.get(uuid) ?? []) this.place(object);
    }
  }

  private addToIndex(object: Rigged): void {
    const uuid = object.rigging!.trussUuid;
    if (!this.index.has(uuid)) this.index.set(uuid, new Set());
    this.index.get(uuid)!.add(object);
  }

  // World pose = truss × (local position, local rotation), carried into the object's parent.
  private place(object: Rigged): void {
    const record = object.rigging!;
    const truss = this.scene.getObjectByProperty('uuid', record.trussUuid);
    if (!truss) return;
    truss.updateWorldMatrix(true, false);
    const local = new Matrix4().compose(
      new Vector3(...record.localPosition),
      new Quaternion().setFromEuler(new Euler(...record.localRotation, 'XYZ')),
      new Vector3(1, 1, 1)
    );
    const world = truss.matrixWorld.clone().multiply(local);
    const parent = object.parent ?? this.scene;
    parent.updateWorldMatrix(true, false);
    const inParent = parent.matrixWorld.clone().invert().multiply(world);
    const scale = object.scale.clone();
    inParent.decompose(object.position, object.quaternion, new Vector3());
    object.scale.copy(scale);
  }
}
