import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { action, separator, submenu, type ContextMenuItem } from './menu-items';

const NOT_SELECTABLE_KINDS = new Set(['MVRLayer', 'MVRClass', 'MVRPosition']);

function sceneObjects(scene: Object3D, keep: (node: Object3D) => boolean): Object3D[] {
  const found: Object3D[] = [];
  scene.traverse((node) => {
    if (node !== scene && keep(node)) found.push(node);
  });
  return found;
}

function distinctSpecs(scene: Object3D): string[] {
  const specs = new Set<string>();
  for (const fixture of sceneObjects(scene, (node) => node.type === 'MVRFixture')) {
    const spec = (fixture as Object3D & { gdtfSpec?: string }).gdtfSpec;
    if (spec) specs.add(spec);
  }
  return [...specs];
}

// Selections by layer, class and fixture type, everything and nothing; hidden objects and
// locked layers are not skipped.
export function buildSelectSubmenu(scene: SceneManager): ContextMenuItem[] {
  const select = (objects: Object3D[]) => () => scene.selection.selectMultiple(objects);
  const items: ContextMenuItem[] = [];
  const layers = scene.layerManager.getLayers();
  if (layers.length > 0) {
    // The layer's children as the show has them: multi-selected ones sit in the gizmo's group.
    const ofLayer = (layer: Object3D) => scene.transform.getDisplayChildren(layer);
    items.push(submenu('By Layer', layers.map((layer) => action(layer.name, () => select(ofLayer(layer))()))));
  }
  const classes = scene.classManager.getClasses();
  if (classes.length > 0) {
    const ofClass = (uuid: string) => sceneObjects(scene, (node) => (node as { classing?: string }).classing === uuid);
    items.push(submenu('By Class', classes.map((mvrClass) => action(mvrClass.name, () => select(ofClass(mvrClass.uuid))()))));
  }
  const specs = distinctSpecs(scene);
  if (specs.length > 0) {
    const ofSpec = (spec: string) =>
      sceneObjects(scene, (node) => node.type === 'MVRFixture' && (node as { gdtfSpec?: string }).gdtfSpec === spec);
    items.push(submenu('By Fixture Type', specs.map((spec) => action(spec, () => select(ofSpec(spec))()))));
  }
  const everything = () => sceneObjects(scene, (node) => node.type.startsWith('MVR') && !NOT_SELECTABLE_KINDS.has(node.type));
  items.push(
    separator,
    action('All', () => select(everything())()),
    action('None', () => scene.selection.clearSelection())
  );
  return items;
}
