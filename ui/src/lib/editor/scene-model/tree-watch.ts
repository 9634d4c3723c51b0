import { Group, type Object3D } from 'three';
import { rootOf } from './hierarchy';

// Who hears of changes below a scene root: nodes that entered or left the tree under it (with
// the parent they left or joined), and fixtures whose patch, ID or type changed. The watcher
// is only told the node; what follows from it is left for when it is needed.
type TreeWatcher = (node: Object3D, parent?: Object3D) => void;

const watchers = new WeakMap<Object3D, Set<TreeWatcher>>();

// Scene objects report what they add and remove; the root's own children are heard here.
export function watchTree(root: Object3D, watcher: TreeWatcher): () => void {
  const onChild = (event: { child: Object3D | null }) => {
    if (event.child) watcher(event.child, root);
  };
  const ofRoot = watchers.get(root) ?? new Set();
  watchers.set(root, ofRoot.add(watcher));
  root.addEventListener('childadded', onChild);
  root.addEventListener('childremoved', onChild);
  return () => {
    ofRoot.delete(watcher);
    root.removeEventListener('childadded', onChild);
    root.removeEventListener('childremoved', onChild);
  };
}

// The parent gained or lost the child.
export function reportTreeChange(parent: Object3D, child: Object3D): void {
  for (const watcher of watchers.get(rootOf(parent)) ?? []) watcher(child, parent);
}

// A fixture's patch, ID or type changed.
export function reportFieldChange(node: Object3D): void {
  for (const watcher of watchers.get(rootOf(node)) ?? []) watcher(node);
}

// A group of the show's tree: what enters and leaves it is reported to whoever watches the show
// (three.js adds or removes several objects one by one through these).
export class WatchedGroup extends Group {
  override add(...objects: Object3D[]): this {
    super.add(...objects);
    if (objects.length === 1) reportTreeChange(this, objects[0]);
    return this;
  }

  override remove(...objects: Object3D[]): this {
    super.remove(...objects);
    if (objects.length === 1) reportTreeChange(this, objects[0]);
    return this;
  }
}
