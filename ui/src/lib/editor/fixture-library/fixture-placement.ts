// The editor's side of a fixture drop: the placed model becomes a new fixture of the show.
import type { Object3D } from 'three';
import { errorText } from '$lib/services/errors';
import { applyFixtureAnchor } from '$lib/services/fixture-anchors';
import { notifications } from '$lib/services/notifications.svelte';
import { MVRFixture, getLayerColor, tintObject } from '../scene-model';
import type { PlacedFixture } from './fixture-drop';
import { cleanName, fixtureTypeSpec } from './fixture-spec';

// What placing reads of the scene manager.
export interface PlacementScene extends Object3D {
  layerManager: { place(object: Object3D, options: { keepWorld: boolean }): void };
  riggingManager: { attach(object: Object3D, truss: Object3D): void };
  patchManager: { onFixtureAdded(object: Object3D): void };
  gatherChanges<T>(run: () => T): T;
}

function placeFixture(scene: PlacementScene, model: Object3D, placed: PlacedFixture): MVRFixture {
  const holder = model.parent;
  const onTruss = holder?.type === 'MVRTruss' ? holder : null;
  const { manufacturer, name } = placed.fixture;
  const spec = fixtureTypeSpec({ manufacturer, name, filePath: placed.filePath });
  const fixture = new MVRFixture(`${cleanName(manufacturer)} ${cleanName(name)}`);
  fixture.gdtfSpec = spec;
  fixture.gdtfMode = placed.mode?.name ?? '';
  fixture.takeTypeDetails(placed.type);
  fixture.position.copy(model.position);
  fixture.rotation.copy(model.rotation);
  (holder ?? scene).add(fixture);
  holder?.remove(model);
  applyFixtureAnchor(model, spec);
  model.rotation.set(0, 0, 0);
  fixture.add(model);
  // The fixture keeps its place in the world; a rigged one lives in its layer and
  // follows the truss through the rigging manager.
  scene.layerManager.place(fixture, { keepWorld: true });
  if (onTruss) scene.riggingManager.attach(fixture, onTruss);
  tintObject(fixture, getLayerColor(fixture));
  scene.patchManager.onFixtureAdded(fixture);
  return fixture;
}

// The placement callback of the fixture drop.
export function createFixtureDropHandler(scene: () => PlacementScene | null) {
  return (model: Object3D, placed: PlacedFixture): void => {
    const target = scene();
    if (!target) return;
    try {
      target.gatherChanges(() => placeFixture(target, model, placed));
    } catch (error) {
      notifications.error(`Failed to add fixture: ${errorText(error)}`);
    }
  };
}
