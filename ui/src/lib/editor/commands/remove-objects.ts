import { Matrix4, type Object3D } from 'three';
import type { UndoableCommand } from './undoable-command';
import { setWorldPose } from '../scene-model/world-pose';
import { nameOrType } from './display-name';
import { ancestorsFrom, nearestInShow } from './former-place';

interface Place {
  // The parent at removal, then the nodes above it; the last one is the scene.
  ancestors: Object3D[];
  world: Matrix4;
}

// Removes objects from the show; undo puts each back as the last child of the parent it had.
// A parent that has left the show meanwhile (its layer was deleted) gives way to the nearest
// ancestor still in the show below the scene, else to the fallback (the active layer), else
// the scene; the object keeps its place in the world. Rigging records stay on the objects,
// so attached objects come back attached. Both ways onDirty hears the objects.
export class RemoveObjectsCommand implements UndoableCommand {
  readonly label: string;
  private readonly places = new Map<Object3D, Place>();

  constructor(
    private readonly objects: Object3D[],
    private readonly onDirty: (changed: Object3D[]) => void,
    private readonly onRemoved?: (objects: Object3D[]) => void,
    private readonly fallbackParent: () => Object3D | null = () => null
  ) {
    this.label = objects.length === 1 ? `Remove ${nameOrType(objects[0])}` : `Remove ${objects.length} objects`;
    for (const object of objects) {
      if (!object.parent) continue;
      object.updateWorldMatrix(true, false);
      this.places.set(object, { ancestors: ancestorsFrom(object.parent), world: object.matrixWorld.clone() });
    }
  }

  execute(): void {
    for (const object of this.objects) object.removeFromParent();
    this.onRemoved?.([...this.objects]);
    this.onDirty(this.objects);
  }

  undo(): void {
    for (const object of this.objects) {
      const place = this.places.get(object);
      if (!place) continue;
      const home = nearestInShow(place.ancestors, this.fallbackParent);
      home.add(object);
      if (home !== place.ancestors[0]) setWorldPose(object, place.world);
    }
    this.onDirty(this.objects);
  }
}
