import type { Object3D } from 'three';
import { isMVRObject, MVRFixture } from '../scene-model';

// The gizmo's view of the show's tree: its temporary group is seen through.
export interface ShowTreeView {
  getTransformGroup(): Object3D | null;
  getTrueParent(object: Object3D): Object3D;
  getDisplayChildren(object: Object3D): Object3D[];
}

// Every fixture under the root in tree order, descending through scene objects only. Only the
// nodes that the temporary group touches are read through the view; the rest are read directly.
export function collectFixtures(root: Object3D, view: ShowTreeView): MVRFixture[] {
  const group = view.getTransformGroup();
  const touched = new Set<Object3D>();
  if (group) {
    if (group.parent) touched.add(group.parent);
    for (const member of group.children) touched.add(view.getTrueParent(member));
  }
  return fixturesBelow(root, (node) => (touched.has(node) ? view.getDisplayChildren(node) : node.children));
}

// The object when it is a fixture, and every fixture below it.
export function fixturesIn(object: Object3D): MVRFixture[] {
  return [...(object instanceof MVRFixture ? [object] : []), ...fixturesBelow(object, (node) => node.children)];
}

// The fixtures below the root in tree order, descending through scene objects only.
function fixturesBelow(root: Object3D, childrenOf: (node: Object3D) => Object3D[]): MVRFixture[] {
  const found: MVRFixture[] = [];
  const visit = (node: Object3D): void => {
    for (const child of childrenOf(node)) {
      if (!isMVRObject(child)) continue;
      if (child instanceof MVRFixture) found.push(child);
      visit(child);
    }
  };
  visit(root);
  return found;
}
