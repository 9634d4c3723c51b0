import { applyFixtureAnchor } from '$lib/services/fixture-anchors';
import { GDTFBridgeService, type GDTFFixtureLoadResult } from '$lib/services/gdtf-bridge';
import { copySharedModel } from '$lib/services/model-templates';
import { disposeObject3D, type MVRFixture } from '../scene-model';
import { drawLikeTheShow, findFixtureTypeModel, modeNamesOf, type ModelLookScene } from '../scene-model/fixture-type-model';

// Each fixture's model given up for a copy of the type loaded for the mode. Each copy shares
// the loaded geometry and materials (a tint makes its own) and takes the old copy's data and
// visibility, the type's hang point, the view's render mode and the fixture's colour.
export function replaceModels(scene: ModelLookScene, fixtures: readonly MVRFixture[], loaded: GDTFFixtureLoadResult, spec: string, modeName: string): void {
  for (const fixture of fixtures) {
    const old = findFixtureTypeModel(fixture);
    if (!old) continue;
    const copy = copySharedModel(loaded.sceneObject);
    const modeIndex = modeNamesOf((old.userData.fixtureData as { modes?: unknown } | undefined)?.modes).indexOf(modeName);
    // The old model's data, but whether the node shares the type's geometry is the copy's own.
    const { sharedGeometry: _old, ...data } = old.userData;
    copy.userData = { ...copy.userData, ...data, modeIndex: Math.max(0, modeIndex) };
    copy.visible = old.visible;
    fixture.remove(old);
    disposeObject3D(old);
    applyFixtureAnchor(copy, spec);
    GDTFBridgeService.configureLighting(copy);
    fixture.add(copy);
    drawLikeTheShow(scene, fixture, copy);
  }
}
