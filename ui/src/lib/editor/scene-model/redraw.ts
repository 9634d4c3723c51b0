import type { Object3D } from 'three';

// A scene drawn on demand.
interface RedrawnScene extends Object3D {
  drawingChanged?(objects: Iterable<Object3D>): void;
}

// Asks the scene that holds the node for a frame in which the node is drawn again, when it
// draws on demand: for changes that arrive on their own, such as a model file that finished
// loading.
export function requestRedraw(node: Object3D): void {
  let root: RedrawnScene = node;
  while (root.parent) root = root.parent;
  root.drawingChanged?.([node]);
}
