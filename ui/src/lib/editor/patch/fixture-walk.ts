import type { Object3D } from 'three';
import { isMVRObject, MVRFixture } from '../scene-model';

// Every fixture below the root in tree order, descending through scene objects only.
export function collectFixtures(root: Object3D): MVRFixture[] {
  const found: MVRFixture[] = [];
  const visit = (node: Object3D): void => {
    for (const child of node.children) {
      if (!isMVRObject(child)) continue;
      if (child instanceof MVRFixture) found.push(child);
      visit(child);
    }
  };
  visit(root);
  return found;
}

// The object when it is a fixture, and every fixture below it.
export function fixturesIn(object: Object3D): MVRFixture[] {
  return [...(object instanceof MVRFixture ? [object] : []), ...collectFixtures(object)];
}
