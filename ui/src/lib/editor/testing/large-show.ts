import { BoxGeometry, Mesh, MeshStandardMaterial, type Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { MVRLayer, MVRTruss, type MVRFixture } from '../scene-model';
import { fixtureOf } from './fixtures';

export interface LargeShowOptions {
  fixtures: number;
  layers?: number;
  trussesPerLayer?: number;
  groups?: number;
}

export interface LargeShow {
  layers: MVRLayer[];
  trusses: MVRTruss[];
  fixtures: MVRFixture[];
  groups: Object3D[];
}

const TYPES = 10;
const CHANNELS = [1, 4, 8, 12, 16, 20, 24, 32, 40, 48];
const FIXTURES_PER_TRUSS = 25;

const geometry = new BoxGeometry(0.3, 0.4, 0.3);
const material = new MeshStandardMaterial();

// A fixture with a model of three meshes, as a loaded fixture type gives it.
function modelledFixture(i: number): MVRFixture {
  const fixture = fixtureOf(CHANNELS[i % TYPES], { name: `Spot ${i + 1}`, spec: `Maker@Type ${i % TYPES}` });
  const model = fixture.children[0];
  for (let part = 0; part < 3; part++) {
    const mesh = new Mesh(geometry, material);
    mesh.position.y = -0.2 * part;
    model.add(mesh);
  }
  return fixture;
}

// A show the size of an arena rig: layers of trusses, fixtures hung on them, patched and
// numbered, and some of them grouped.
export function buildLargeShow(sceneManager: SceneManager, options: LargeShowOptions): LargeShow {
  const layerCount = options.layers ?? 10;
  const trussCount = Math.max(1, Math.ceil(options.fixtures / FIXTURES_PER_TRUSS));
  const layers = Array.from({ length: layerCount }, (_, k) => new MVRLayer(`Layer ${k + 1}`));
  sceneManager.add(...layers);
  const trusses = Array.from({ length: trussCount }, (_, k) => {
    const truss = MVRTruss.build({ name: `Truss ${k + 1}`, length: 10 });
    truss.position.set(0, 8, k * 2);
    layers[k % layerCount].add(truss);
    return truss;
  });
  const fixtures = Array.from({ length: options.fixtures }, (_, i) => {
    const fixture = modelledFixture(i);
    const truss = trusses[Math.floor(i / FIXTURES_PER_TRUSS)];
    fixture.position.set(-4.8 + (i % FIXTURES_PER_TRUSS) * 0.4, 7.6, truss.position.z);
    truss.parent!.add(fixture);
    sceneManager.riggingManager.attach(fixture, truss);
    return fixture;
  });
  sceneManager.patchManager.autoPatch(fixtures);
  sceneManager.history.clear();
  const groups = Array.from({ length: options.groups ?? 20 }, (_, k) => {
    const members = fixtures.filter((_, i) => i % (options.groups ?? 20) === k).slice(0, 10);
    return sceneManager.createGroup(`Group ${k + 1}`, members.map((fixture) => fixture.uuid));
  });
  sceneManager.markClean();
  return { layers, trusses, fixtures, groups };
}
