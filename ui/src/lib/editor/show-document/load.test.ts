import { BoxGeometry, Group, Mesh, MeshStandardMaterial, type CylinderGeometry, type InstancedMesh } from 'three';
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { technicalFileStore } from '$lib/services/technical-file';
import { markSharedGeometry } from '$lib/services/model-templates';
import { tintObject, type MVRFixture, type MVRSupport } from '../scene-model';
import type { GDTFFixtureRecord, ShowDocument, ShowObjectRecord } from './format';
import { loadShowDocument } from './load';
import { captureInfoToasts, newSceneManager, silenceConsole, spotLoadResult, stubEmptyStorage } from './show-fixture.testing';

const bridge = vi.hoisted(() => ({ loadFixture: vi.fn(), configureLighting: vi.fn() }));
vi.mock('$lib/services/gdtf-bridge', () => ({ GDTFBridgeService: bridge }));
const meshes = vi.hoisted(() => ({ createSceneObjectMesh: vi.fn(), createSceneObjectParts: vi.fn() }));
vi.mock('$lib/services/scene-object-meshes', () => ({
  ...meshes,
  clearModelTemplateCache: () => {},
  clearModelLoadFailures: () => {}
}));

let toasts: string[];

beforeEach(() => {
  silenceConsole();
  stubEmptyStorage();
  toasts = captureInfoToasts();
  bridge.loadFixture.mockImplementation(async () => spotLoadResult());
  meshes.createSceneObjectMesh.mockReset();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function record(type: string, name: string, id: string, parentId: string | null = null, extra: Partial<ShowObjectRecord> = {}): ShowObjectRecord {
  return { id, parentId, name, type, position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1], userData: {}, ...extra };
}

function fixtureType(id: string, filePath: string, extra: Partial<GDTFFixtureRecord> = {}): GDTFFixtureRecord {
  return {
    id,
    filePath,
    fixtureData: { manufacturer: 'Maker', name: 'Spot', modes: [{ name: 'Standard', channels: 16 }] },
    modeIndex: 0,
    transform: { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] },
    attachment: { type: 'ground' },
    ...extra
  };
}

const show = (objects: ShowObjectRecord[], extra: Partial<ShowDocument> = {}): ShowDocument => ({
  name: 'Show',
  version: '1.0',
  createdAt: '2026-01-01T00:00:00.000Z',
  modifiedAt: '2026-01-01T00:00:00.000Z',
  objects,
  ...extra
});

const warnings = () => vi.mocked(console.warn).mock.calls.map((call) => call.join(' '));
const errors = () => vi.mocked(console.error).mock.calls.map((call) => String(call[0]));
const placeholders = (node: { children: { userData: Record<string, unknown> }[] }) =>
  node.children.filter((child) => child.userData.isPlaceholder).length;

describe('show loader', () => {
  it('reports progress at the first, every 25th and the last record, failed ones included', async () => {
    const objects = Array.from({ length: 60 }, (_, i) => record('MVRGroupObject', `G${i}`, `g${i}`));
    delete (objects[24] as Partial<ShowObjectRecord>).position;
    const progress = vi.fn();
    await loadShowDocument(newSceneManager(), show(objects), progress);
    expect(progress.mock.calls).toEqual([[1, 60], [25, 60], [50, 60], [60, 60]]);
    expect(errors()).toEqual(['Error recreating object G24:']);
  });

  it('links children listed before their parents, and orphans at the top level', async () => {
    const sceneManager = newSceneManager();
    await loadShowDocument(sceneManager, show([
      record('MVRFocusPoint', 'Child', 'c', 'layer'),
      record('MVRLayer', 'Layer', 'layer'),
      record('MVRFocusPoint', 'Orphan', 'o', 'gone')
    ]));
    expect(sceneManager.getObjectByName('Child')!.parent!.name).toBe('Layer');
    expect(sceneManager.getObjectByName('Orphan')!.parent).toBe(sceneManager);
  });

  it('loads each fixture type once and reports models and failures', async () => {
    bridge.loadFixture.mockImplementation(async (path: string) => {
      if (path === 'broken.gdtf') return null;
      if (path === 'throws.gdtf') throw new Error('bad zip');
      return spotLoadResult(true);
    });
    const sceneManager = newSceneManager();
    const fixtures = ['a', 'b', 'c', 'd'].map((id) => record('MVRFixture', `F-${id}`, id, 'layer'));
    await loadShowDocument(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), ...fixtures], {
      gdtfFixtures: [
        fixtureType('m-a', 'spot.gdtf', { mvrParentId: 'a' }),
        fixtureType('m-b', 'spot.gdtf', { mvrParentId: 'b' }),
        fixtureType('m-c', 'broken.gdtf', { mvrParentId: 'c' }),
        fixtureType('m-d', 'throws.gdtf', { mvrParentId: 'd' })
      ]
    }));
    expect(bridge.loadFixture.mock.calls).toEqual([['spot.gdtf', 'Standard'], ['broken.gdtf', 'Standard'], ['throws.gdtf', 'Standard']]);
    const fixture = (id: string) => sceneManager.getObjectByName(`F-${id}`) as MVRFixture;
    for (const id of ['a', 'b']) {
      expect(fixture(id).children.map((child) => child.userData.id)).toEqual([`m-${id}`]);
      expect(fixture(id)).toMatchObject({ shortName: 'SPT', fixturePhysical: null });
    }
    for (const id of ['c', 'd']) expect(placeholders(fixture(id))).toBe(1);
    // Placeholders share one geometry, drawn together.
    const [c, d] = ['c', 'd'].map((id) => fixture(id).children.find((child) => child.userData.isPlaceholder) as Mesh);
    expect([c.geometry === d.geometry, c.userData.sharedGeometry]).toEqual([true, true]);
    expect(warnings()).toEqual(['Failed to load GDTF fixture: broken.gdtf', 'Failed to load GDTF fixture: throws.gdtf']);
    expect(errors()).toContain('GDTF restore: unique spec load failed');
    expect(toasts).toEqual(['2 fixtures loaded with placeholder geometry — GDTF model not found']);
  });

  it('tinting, hiding or deleting one copy of a fixture type leaves every other copy as it was', async () => {
    // The built type: a procedural part of its own and a part cloned from a model file.
    const built = spotLoadResult();
    const body = new Mesh(new BoxGeometry(), new MeshStandardMaterial({ color: 0xcccccc }));
    const lens = markSharedGeometry(new Group().add(new Mesh(new BoxGeometry(), new MeshStandardMaterial({ color: 0x888888 }))));
    built.sceneObject.add(body, lens);
    bridge.loadFixture.mockImplementation(async () => built);
    const sceneManager = newSceneManager();
    const ids = ['a', 'b', 'c'];
    await loadShowDocument(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), ...ids.map((id) => record('MVRFixture', id, id, 'layer'))], {
      gdtfFixtures: ids.map((id) => fixtureType(`m-${id}`, 'spot.gdtf', { mvrParentId: id }))
    }));
    const [a, b, c] = ids.map((id) => sceneManager.getObjectByName(id) as MVRFixture);
    const parts = (fixture: MVRFixture) => {
      const found: Mesh[] = [];
      fixture.traverse((node) => (node as Mesh).isMesh && found.push(node as Mesh));
      return found;
    };
    const look = (fixture: MVRFixture) => parts(fixture).map((mesh) => [mesh.geometry, mesh.material, (mesh.material as MeshStandardMaterial).color.getHex()]);
    const before = [look(b), look(c)];
    const freed = [...parts(b), ...parts(c)].flatMap((mesh) => [vi.spyOn(mesh.geometry, 'dispose'), vi.spyOn(mesh.material as MeshStandardMaterial, 'dispose')]);
    const drawn = () => {
      sceneManager.updateMatrixWorld();
      sceneManager.partBatches.prepare(sceneManager.camera);
      sceneManager.partBatches.restore();
      return (sceneManager.partBatches.root.children as InstancedMesh[]).map((batch) => batch.count);
    };
    expect(drawn()).toEqual([3, 3]);

    tintObject(a, '#ff0000');
    expect(parts(a).map((mesh) => (mesh.material as MeshStandardMaterial).color.getHexString())).toEqual(['ff0000', 'ff0000']);
    a.visible = false;
    expect(drawn()).toEqual([2, 2]);
    a.dispose();
    expect([look(b), look(c)]).toEqual(before);
    for (const spy of freed) expect(spy).not.toHaveBeenCalled();
    expect(parts(b).map((mesh) => mesh.userData.sharedGeometry)).toEqual([true, true]);
  });

  it('builds a fixture for a model without one and rigs it to the named truss', async () => {
    const sceneManager = newSceneManager();
    await loadShowDocument(sceneManager, show([
      record('MVRLayer', 'Layer', 'layer'),
      record('MVRTruss', 'Front', 'truss', 'layer', { position: [0, 5, 0] })
    ], {
      gdtfFixtures: [
        fixtureType('m-1', 'spot.gdtf', {
          transform: { position: [1, 5, 0], rotation: [0, 0, 0], scale: [1, 1, 1] },
          attachment: { type: 'truss', parentObjectName: 'Front' }
        }),
        fixtureType('m-2', 'spot.gdtf', { fixtureData: {}, attachment: { type: 'truss', parentObjectName: 'Back' } })
      ]
    }));
    const built = sceneManager.getObjectByName('Maker Spot') as MVRFixture;
    expect(built.parent!.name).toBe('Layer');
    expect(built.position.toArray()).toEqual([1, 5, 0]);
    expect(built.rigging).toMatchObject({ trussUuid: 'truss', localPosition: [1, 0, 0] });
    expect(sceneManager.getObjectByName('Fixture')).toBeDefined();
    expect(warnings()).toEqual(['Parent truss not found: Back']);
  });

  it('restores groups, each object in its first group only', async () => {
    const sceneManager = newSceneManager();
    await loadShowDocument(sceneManager, show([
      record('MVRLayer', 'Layer', 'layer'),
      record('MVRFocusPoint', 'A', 'a', 'layer', { position: [1, 2, 3] }),
      record('MVRFocusPoint', 'B', 'b', 'layer')
    ], {
      groups: [
        { name: 'First', uuid: 'g1', memberUuids: ['a', 'b'] },
        { name: 'Second', uuid: 'g2', memberUuids: ['b', 'missing'] },
        { name: 'Empty', uuid: 'g3', memberUuids: ['nothing'] }
      ]
    }));
    const first = sceneManager.getObjectByProperty('uuid', 'g1')!;
    expect(first.parent!.name).toBe('Layer');
    expect(first.children.map((child) => child.name)).toEqual(['A', 'B']);
    expect(sceneManager.getObjectByName('A')!.getWorldPosition(first.position.clone()).toArray()).toEqual([1, 2, 3]);
    expect(sceneManager.getObjectByProperty('uuid', 'g2')).toBeUndefined();
    expect(toasts).toEqual(['1 object was in more than one group — each kept its first group']);
  });

  it.each([
    ['a saved view', { lastViewState: { id: 'v', name: '__snapshot__' } }, { id: 'v' }],
    ['only a camera', { camera: { position: { x: 1, y: 2, z: 3 }, target: { x: 0, y: 0, z: 0 } } }, {
      id: 'legacy-camera',
      name: '__legacy_camera__',
      createdAt: 0,
      camera: { zoom: 1, projection: 'perspective', renderMode: 'normal', position: { x: 1, y: 2, z: 3 } }
    }],
    ['neither', {}, undefined]
  ])('resolves to the view to recall with %s', async (_, extra, expected) => {
    const view = await loadShowDocument(newSceneManager(), show([], extra as Partial<ShowDocument>));
    if (expected) expect(view).toMatchObject(expected);
    else expect(view).toBeUndefined();
  });

  it('resets views and the technical file that the document does not carry', async () => {
    const sceneManager = newSceneManager();
    const view = { ...sceneManager.viewManager.captureSnapshot(), id: 'v1', name: 'Wide' };
    await loadShowDocument(sceneManager, show([], {
      views: [view],
      activeViewId: 'other',
      technicalFile: { pages: [{ id: 'p1', blocks: [] }, { id: 'p2', blocks: [] }] }
    }));
    expect(sceneManager.viewManager.getAll().map((v) => v.id)).toEqual(['v1']);
    expect(sceneManager.viewManager.getActiveViewId()).toBeNull();
    await loadShowDocument(sceneManager, show([]));
    expect(sceneManager.viewManager.getAll()).toEqual([]);
    expect(get(technicalFileStore).pages).toMatchObject([{ blocks: [] }]);
    expect(get(technicalFileStore).pages[0].id).not.toMatch(/^p[12]$/);
  });

  it('creates saved positions only when none came in as objects', async () => {
    const positions = [{ uuid: 'p1', name: 'FOH' }];
    const cases: [ShowObjectRecord[], string[]][] = [
      [[], ['p1']],
      [[record('MVRPosition', 'Truss 1', 'p9')], ['p9']]
    ];
    for (const [objects, expected] of cases) {
      const sceneManager = newSceneManager();
      await loadShowDocument(sceneManager, show(objects, { positions }));
      expect(sceneManager.positionManager.getPositions().map((p) => p.uuid)).toEqual(expected);
    }
  });

  it('gives a support placeholder the height the support stores', async () => {
    const sceneManager = newSceneManager();
    await loadShowDocument(sceneManager, show([
      record('MVRSupport', 'Motor', 's1', null, { chainLength: 5 }),
      record('MVRSupport', 'Hoist', 's2')
    ]));
    const pole = (name: string) => (sceneManager.getObjectByName(name)!.children[0] as Mesh).geometry as CylinderGeometry;
    expect((sceneManager.getObjectByName('Motor') as MVRSupport).chainLength).toBe(5);
    expect(pole('Motor').parameters.height).toBe(5);
    expect(pole('Hoist').parameters.height).toBe(2);
  });
});
