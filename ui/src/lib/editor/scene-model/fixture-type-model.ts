import type { Object3D } from 'three';
import { applyObjectColor, type ColoringScene } from './object-colors';

// What drawing a fixture's model as the show draws it needs of the scene manager.
export interface ModelLookScene extends ColoringScene {
  applyRenderModeTo(object: Object3D): void;
}

// A fixture's new model copy drawn as the show draws the fixture: in the view's render mode
// and the fixture's colour (a copy comes from an untinted fixture type).
export function drawLikeTheShow(scene: ModelLookScene, fixture: Object3D, model: Object3D): void {
  scene.applyRenderModeTo(model);
  applyObjectColor(scene, fixture);
}

// The fixture-type model object that the editor placed under a fixture, if any.
export function findFixtureTypeModel(fixture: Object3D): Object3D | undefined {
  return fixture.children.find((child) => child.userData.isGDTFFixture === true);
}

// The fixtures below `root` that show no fixture-type model: their type was not found.
export function countFixturesWithoutModel(root: Object3D): number {
  let count = 0;
  root.traverse((node) => {
    if (node.type === 'MVRFixture' && !findFixtureTypeModel(node)) count += 1;
  });
  return count;
}

// The names of a fixture type's modes; an entry that is plain text is its own name.
export function modeNamesOf(modes: unknown): string[] {
  if (!Array.isArray(modes)) return [];
  return modes.map((mode) => (typeof mode === 'string' ? mode : String((mode as { name?: unknown } | null)?.name ?? '')));
}
