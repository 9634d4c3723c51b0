// Fixture types built once per file and mode while a show is open, each flattened to as
// few nodes as it draws. The fixtures' models are copies that share the flat type's
// geometry and materials; the next show load (or the editor's end) frees them.
import { disposeObject3D } from '$lib/editor/scene-model/dispose';
import { GDTFBridgeService, type GDTFFixtureLoadResult } from './gdtf-bridge';
import { flattenModel } from './model-templates';

const templates = new Map<string, Promise<GDTFFixtureLoadResult | null>>();

export function loadFixtureTemplate(gdtfPath: string, modeName?: string): Promise<GDTFFixtureLoadResult | null> {
  const key = `${gdtfPath}|${modeName ?? ''}`;
  const known = templates.get(key);
  if (known) return known;
  const load = GDTFBridgeService.loadFixture(gdtfPath, modeName).then(
    (built) => built && { ...built, sceneObject: flattenModel(built.sceneObject) }
  );
  templates.set(key, load);
  // A type that could not be built is tried again next time.
  const forget = () => {
    if (templates.get(key) === load) templates.delete(key);
  };
  load.then((result) => result ?? forget(), forget);
  return load;
}

export function clearFixtureTemplates(): void {
  for (const load of templates.values()) {
    load.then((result) => result && disposeObject3D(result.sceneObject)).catch(() => undefined);
  }
  templates.clear();
}
