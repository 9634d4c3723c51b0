import type { Object3D } from 'three';

// How a command label names an object: its name, or its type when the name is empty.
export function nameOrType(object: Object3D): string {
  return object.name || object.type;
}
