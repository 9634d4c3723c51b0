import type { Object3D } from 'three';
import { lineage, rawParent, type ParentOf } from './hierarchy';
import { applySketchyEmissive, tintObject } from './tint';

export type ColorSource = 'layer' | 'class' | 'fixtureType';

export const COLORED_OBJECT_TYPES = new Set([
  'MVRFixture',
  'MVRTruss',
  'MVRSupport',
  'MVRVideoScreen',
  'MVRProjector',
  'MVRGroupObject',
  'MVRFocusPoint',
  'MVRSceneObject'
]);

// What colouring reads from the scene manager.
export interface ColoringScene extends Object3D {
  getColorSource(): ColorSource;
  getRenderMode(): string;
  settings: { getFixtureTypeColor(spec: string): string | undefined };
  classManager: { getClasses(): Object3D[] };
  transform: { getTrueParent: ParentOf };
}

// The first layer colour above the object (the object itself excluded).
export function getLayerColor(object: Object3D, parentOf: ParentOf = rawParent): string | null {
  const parent = parentOf(object);
  if (!parent || parent === object) return null;
  for (const node of lineage(parent, parentOf)) {
    if (node.type === 'MVRLayer' && node.userData.layerColor) return node.userData.layerColor;
  }
  return null;
}

export function findFixtureTypeSpec(object: Object3D, parentOf: ParentOf = rawParent): string | undefined {
  for (const node of lineage(object, parentOf)) {
    const spec = (node as { gdtfSpec?: string }).gdtfSpec;
    if (node.type === 'MVRFixture' && spec) return spec;
  }
  return undefined;
}

function classColor(object: Object3D, scene: ColoringScene): string | undefined {
  const classing = (object as { classing?: string }).classing;
  const mvrClass = scene.classManager.getClasses().find((candidate) => candidate.uuid === classing);
  return mvrClass?.userData.classColor || undefined;
}

function fixtureTypeColor(object: Object3D, scene: ColoringScene): string | undefined {
  const spec = findFixtureTypeSpec(object, scene.transform.getTrueParent);
  return (spec && scene.settings.getFixtureTypeColor(spec)) || undefined;
}

export function resolveObjectColor(object: Object3D, scene: ColoringScene): string | null {
  const own = (object as { materialColor?: string }).materialColor;
  if (own) return own;
  const source = scene.getColorSource();
  const chosen =
    source === 'class' ? classColor(object, scene) : source === 'fixtureType' ? fixtureTypeColor(object, scene) : undefined;
  return chosen ?? getLayerColor(object, scene.transform.getTrueParent);
}

export function applyObjectColor(scene: ColoringScene, object: Object3D): void {
  if (!COLORED_OBJECT_TYPES.has(object.type)) return;
  const colour = resolveObjectColor(object, scene);
  if (!colour) return;
  tintObject(object, colour);
  if (scene.getRenderMode() === 'sketchy') applySketchyEmissive(object, colour);
}

// Each node before its children, so nested objects end in their own colour.
export function applySceneColors(scene: ColoringScene): void {
  scene.traverse((node) => applyObjectColor(scene, node));
}
