import { BoxGeometry, Group, Mesh, MeshStandardMaterial, type CylinderGeometry, type InstancedMesh } from 'three';
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { technicalFileStore } from '$lib/services/technical-file';
import { markSharedGeometry } from '$lib/services/model-templates';
import { tintObject, type MVRFixture, type MVRSupport } from '../scene-model';
import { materialsOf } from '../scene-model/materials';
import type { GDTFFixtureRecord, ShowDocument, ShowObjectRecord } from './format';
import { SceneManager } from '../core';
import { installFakeDom } from '../testing/fake-dom';
import type { Notice } from '$lib/services/notice';
import { loadShowDocument, UNREADABLE_TECHNICAL_FILE } from './load';
import { serializeShow } from './serialize';
import {
  SHOW_RECORD,
  asFile,
  newSceneManager,
  silenceConsole,
  spotLoadResult,
  stubEmptyStorage
} from './show-fixture.testing';

const bridge = vi.hoisted(() => ({ loadFixture: vi.fn(), configureLighting: vi.fn() }));
vi.mock('$lib/services/gdtf-bridge', () => ({ GDTFBridgeService: bridge }));
const meshes = vi.hoisted(() => ({ createSceneObjectMesh: vi.fn(), createSceneObjectParts: vi.fn() }));
vi.mock('$lib/services/scene-object-meshes', () => ({
  ...meshes,
  clearModelTemplateCache: () => {},
  clearModelLoadFailures: () => {}
}));

// What every load hands back for the user, as the page shows it.
let notices: Notice[];
const texts = (kind: Notice['kind']) => notices.filter((notice) => notice.kind === kind).map((notice) => notice.text);
async function load(...args: Parameters<typeof loadShowDocument>) {
  const loaded = await loadShowDocument(...args);
  notices.push(...loaded.notices);
  return loaded;
}

beforeEach(() => {
  silenceConsole();
  stubEmptyStorage();
  notices = [];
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
    await load(newSceneManager(), show(objects), progress);
    expect(progress.mock.calls).toEqual([[1, 60], [25, 60], [50, 60], [60, 60]]);
    expect(errors()).toEqual(['Error recreating object G24: its position is not three numbers']);
  });

  it('labels the built show with its setup, and a show built in its place with the setup shown', async () => {
    const sceneManager = newSceneManager();
    const labelsOf = (name: string) => sceneManager.labelManager.labelsOf(sceneManager.getObjectByName(name)!);
    const labelConfig = { enabled: true, slots: [{ position: 'top' as const, columns: [{ id: 'mvrName', color: '#ffffff' }] }] };
    await load(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), record('MVRTruss', 'LX1', 'lx1', 'layer')], { labelConfig }));
    expect(labelsOf('LX1')).toEqual([[{ text: 'LX1', color: '#ffffff' }]]);
    // An import builds the show anew without a setup of its own.
    const first = sceneManager.getObjectByName('LX1')!;
    await load(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), record('MVRTruss', 'LX2', 'lx2', 'layer')]));
    expect([labelsOf('LX2'), sceneManager.labelManager.labelsOf(first)]).toEqual([[[{ text: 'LX2', color: '#ffffff' }]], []]);
  });

  it('links children listed before their parents', async () => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([record('MVRFocusPoint', 'Child', 'c', 'layer'), record('MVRLayer', 'Layer', 'layer')]));
    expect(sceneManager.getObjectByName('Child')!.parent!.name).toBe('Layer');
    expect(texts('info')).toEqual([]);
  });

  const unbuildable: [string, unknown][] = [
    ['no rotation', record('MVRFocusPoint', 'Bad', 'bad', 'layer', { rotation: null as unknown as [0, 0, 0] })],
    ['no scale', (({ scale: _, ...rest }) => rest)(record('MVRFocusPoint', 'Bad', 'bad', 'layer'))],
    ['an unknown type', record('MVRHologram', 'Bad', 'bad', 'layer', { beams: 3 })],
    ['a rotation order that is none', record('MVRFocusPoint', 'Bad', 'bad', 'layer', { rotation: [0, 0, 0, 'ABC'] as unknown as [0, 0, 0] })],
    ['user data that is no record', record('MVRFocusPoint', 'Bad', 'bad', 'layer', { userData: 'x' as unknown as Record<string, unknown> })],
    ['no record at all', null]
  ];

  it.each(unbuildable)('keeps a record with %s as it was and writes it back unchanged', async (_, bad) => {
    const sceneManager = newSceneManager();
    const objects = [record('MVRLayer', 'Layer', 'layer'), bad, record('MVRFocusPoint', 'Good', 'good', 'layer')] as ShowObjectRecord[];
    await load(sceneManager, show(asFile(objects)));
    expect(sceneManager.getObjectByName('Good')).toBeDefined();
    expect(sceneManager.getObjectByName('Bad')).toBeUndefined();
    expect(texts('error')).toEqual(['1 object of this show could not be shown — it is kept unchanged in the file']);
    const saved = asFile(serializeShow(sceneManager, SHOW_RECORD)).objects;
    expect(saved.map((object) => object?.id ?? object)).toEqual(['layer', 'good', (bad as { id?: string } | null)?.id ?? null]);
    expect(saved[2]).toEqual(asFile(bad));
  });

  // The parent of each case's "Child" could not be built; where the child lands instead, and
  // the parent its saved record names: the kept record's, or the new one where the file had none.
  const orphans: [string, ShowObjectRecord[], Partial<ShowDocument>, string, string][] = [
    ['in its nearest built ancestor', [record('MVRGroupObject', 'Broken', 'broken', 'front', { scale: null as unknown as [1, 1, 1] })], {}, 'Front', 'broken'],
    ['past two broken ancestors', [
      record('MVRGroupObject', 'Outer', 'outer', 'front', { type: 'Unknown' }),
      record('MVRGroupObject', 'Broken', 'broken', 'outer', { rotation: [] as unknown as [0, 0, 0] })
    ], {}, 'Front', 'broken'],
    ['in the active layer when its parent was never written', [], { activeLayerUuid: 'back' }, 'Back', 'back'],
    ['in the first layer when the document names no active one', [], {}, 'Front', 'front']
  ];

  it.each(orphans)('keeps a child of a parent that could not be built %s, and says so', async (_, parents, extra, holder, savedParent) => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([
      record('MVRLayer', 'Front', 'front'),
      record('MVRLayer', 'Back', 'back'),
      ...parents,
      record('MVRFixture', 'Child', 'child', parents.length > 0 ? 'broken' : 'never-written')
    ], extra));
    expect(sceneManager.getObjectByName('Child')!.parent!.name).toBe(holder);
    expect(texts('info')).toEqual(['1 object was moved up because its parent could not be shown']);
    const saved = serializeShow(sceneManager, SHOW_RECORD).objects.find((object) => object.id === 'child')!;
    expect(saved.parentId).toBe(savedParent);
  });

  it('keeps the link to a parent that could not be built until the child is moved, so a mended parent holds it again', async () => {
    const sceneManager = newSceneManager();
    const truss = record('MVRTruss', 'Front Truss', 'truss', 'front', { position: 'broken' as unknown as [0, 0, 0] });
    const objects = [record('MVRLayer', 'Front', 'front'), record('MVRLayer', 'Back', 'back'), truss, record('MVRFixture', 'Child', 'child', 'truss')];
    await load(sceneManager, show(objects));
    const saved = asFile(serializeShow(sceneManager, SHOW_RECORD));
    expect(saved.objects.find((object) => object.id === 'child')!.parentId).toBe('truss');

    const mended = saved.objects.map((object) => (object.id === 'truss' ? { ...object, position: [0, 0, 0] } : object)) as ShowObjectRecord[];
    await load(sceneManager, show(mended));
    expect(sceneManager.getObjectByName('Child')!.parent!.name).toBe('Front Truss');

    await load(sceneManager, show(objects));
    sceneManager.getObjectByName('Back')!.add(sceneManager.getObjectByName('Child')!);
    expect(serializeShow(sceneManager, SHOW_RECORD).objects.find((object) => object.id === 'child')!.parentId).toBe('back');
  });

  it('keeps a class whose parent could not be built at the top level', async () => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([record('MVRLayer', 'Front', 'front'), record('MVRClass', 'Warm', 'warm', 'gone')]));
    expect(sceneManager.getObjectByName('Warm')!.parent).toBe(sceneManager);
  });

  it('loads each fixture type once and reports models and failures', async () => {
    bridge.loadFixture.mockImplementation(async (path: string) => {
      if (path === 'broken.gdtf') return null;
      if (path === 'throws.gdtf') throw new Error('bad zip');
      return spotLoadResult(true);
    });
    const sceneManager = newSceneManager();
    const fixtures = ['a', 'b', 'c', 'd'].map((id) => record('MVRFixture', `F-${id}`, id, 'layer'));
    await load(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), ...fixtures], {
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
    expect(texts('info')).toEqual(['2 fixtures loaded with placeholder geometry — GDTF model not found']);
  });

  it('draws nothing of the show until it is built, even while its fixture types load, and then one frame', async () => {
    const dom = installFakeDom();
    const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
    for (let i = 0; i < 3; i++) dom.nextFrame();
    dom.renderer.render.mockClear();
    let typeLoaded = (_: unknown) => {};
    bridge.loadFixture.mockClear();
    bridge.loadFixture.mockImplementation(() => new Promise((resolve) => (typeLoaded = resolve)));
    const loaded = loadShowDocument(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), record('MVRFixture', 'Spot', 'a', 'layer')], {
      gdtfFixtures: [fixtureType('m-a', 'spot.gdtf', { mvrParentId: 'a' })]
    }));
    await vi.waitFor(() => expect(bridge.loadFixture).toHaveBeenCalled());
    sceneManager.requestRender();
    for (let i = 0; i < 3; i++) dom.nextFrame();
    expect(dom.renderer.render).not.toHaveBeenCalled();
    typeLoaded(spotLoadResult());
    await loaded;
    for (let i = 0; i < 3; i++) dom.nextFrame();
    expect(dom.renderer.render).toHaveBeenCalledTimes(1);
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
    await load(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), ...ids.map((id) => record('MVRFixture', id, id, 'layer'))], {
      gdtfFixtures: ids.map((id) => fixtureType(`m-${id}`, 'spot.gdtf', { mvrParentId: id }))
    }));
    const [a, b, c] = ids.map((id) => sceneManager.getObjectByName(id) as MVRFixture);
    const parts = (fixture: MVRFixture) => {
      const found: Mesh[] = [];
      fixture.traverse((node) => (node as Mesh).isMesh && found.push(node as Mesh));
      return found;
    };
    const materials = (mesh: Mesh) => materialsOf(mesh) as MeshStandardMaterial[];
    const look = (fixture: MVRFixture) => parts(fixture).map((mesh) => [mesh.geometry, ...materials(mesh).map((material) => [material, material.color.getHex()])]);
    const before = [look(b), look(c)];
    const freed = [...parts(b), ...parts(c)].flatMap((mesh) => [vi.spyOn(mesh.geometry, 'dispose'), ...materials(mesh).map((material) => vi.spyOn(material, 'dispose'))]);
    const drawn = () => {
      sceneManager.partBatches.prepare(sceneManager.camera);
      return (sceneManager.partBatches.root.children as InstancedMesh[]).map((batch) => batch.count);
    };
    // Both parts are one mesh of two materials, drawn by one batch.
    expect([parts(b).map((mesh) => materials(mesh).map((material) => material.color.getHex())), drawn()]).toEqual([[[0xcccccc, 0x888888]], [3]]);

    tintObject(a, '#ff0000');
    expect(parts(a).flatMap((mesh) => materials(mesh).map((material) => material.color.getHexString()))).toEqual(['ff0000', 'ff0000']);
    a.visible = false;
    sceneManager.rebuildDrawing();
    expect(drawn()).toEqual([2]);
    a.dispose();
    expect([look(b), look(c)]).toEqual(before);
    for (const spy of freed) expect(spy).not.toHaveBeenCalled();
    expect(parts(b).map((mesh) => mesh.userData.sharedGeometry)).toEqual([true]);
  });

  it('builds a fixture for a model without one, placed by its transform in the first layer', async () => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([record('MVRLayer', 'Layer', 'layer')], {
      gdtfFixtures: [
        fixtureType('m-1', 'spot.gdtf', { transform: { position: [1, 5, 0], rotation: [0, 0, 0], scale: [1, 1, 1] } }),
        fixtureType('m-2', 'spot.gdtf', { fixtureData: {} })
      ]
    }));
    const built = sceneManager.getObjectByName('Maker Spot') as MVRFixture;
    expect(built.parent!.name).toBe('Layer');
    expect(built.position.toArray()).toEqual([1, 5, 0]);
    expect(sceneManager.getObjectByName('Fixture')).toBeDefined();
  });

  // Each case: the model's attachment, and the uuid of the node it should hang on (none: not rigged).
  const riggings: [string, GDTFFixtureRecord['attachment'], string | null][] = [
    ['by its stored uuid among trusses of one name', { type: 'truss', parentObjectName: 'Front', parentObjectId: 'truss-2' }, 'truss-2'],
    ['by name, to a truss and not to a layer of that name', { type: 'truss', parentObjectName: 'Front' }, 'truss-1'],
    ['never to a layer its uuid names', { type: 'truss', parentObjectName: 'Front', parentObjectId: 'front-layer' }, null],
    ['never to a node that is gone', { type: 'truss', parentObjectName: 'Back' }, null]
  ];

  it.each(riggings)('rigs a model without a fixture %s', async (_, attachment, trussUuid) => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([
      record('MVRLayer', 'Front', 'front-layer'),
      record('MVRTruss', 'Front', 'truss-1', 'front-layer', { position: [0, 5, 0] }),
      record('MVRTruss', 'Front', 'truss-2', 'front-layer', { position: [0, 7, 0] })
    ], {
      gdtfFixtures: [fixtureType('m-1', 'spot.gdtf', { transform: { position: [1, 5, 0], rotation: [0, 0, 0], scale: [1, 1, 1] }, attachment })]
    }));
    const built = sceneManager.getObjectByName('Maker Spot') as MVRFixture;
    expect(built.rigging?.trussUuid ?? null).toBe(trussUuid);
    expect(warnings()).toEqual(trussUuid ? [] : [`Parent truss not found: ${attachment.parentObjectName}`]);
  });

  it('rigs many models without a fixture, each on its own truss, walking the show once for them all', async () => {
    const sceneManager = newSceneManager();
    const trusses = Array.from({ length: 20 }, (_, k) => record('MVRTruss', `Truss ${k}`, `truss-${k}`, 'layer', { position: [0, 5, k] }));
    const walk = vi.spyOn(sceneManager.transform, 'getDisplayChildren');
    const searches = vi.spyOn(sceneManager, 'getObjectByProperty');
    await load(sceneManager, show([record('MVRLayer', 'Layer', 'layer'), ...trusses], {
      gdtfFixtures: trusses.map((_, k) =>
        fixtureType(`m-${k}`, 'spot.gdtf', {
          transform: { position: [1, 5, k], rotation: [0, 0, 0], scale: [1, 1, 1] },
          attachment: k % 2 ? { type: 'truss', parentObjectId: `truss-${k}` } : { type: 'truss', parentObjectName: `Truss ${k}` }
        })
      )
    }));
    const nodes = [] as unknown[];
    sceneManager.traverse((node) => void nodes.push(node));
    expect(walk.mock.calls.length).toBeLessThan(nodes.length + 20);
    expect(searches).not.toHaveBeenCalled();
    const rigged = sceneManager.children.flatMap((child) => child.children).filter((node) => node.type === 'MVRFixture') as MVRFixture[];
    expect(rigged.map((fixture) => fixture.rigging?.trussUuid)).toEqual(trusses.map(({ id }) => id));
  });

  it('keeps the model records that give no model and writes back those whose fixture is still without one', async () => {
    bridge.loadFixture.mockImplementation(async (path: string) => (path === 'missing.gdtf' ? null : spotLoadResult()));
    const sceneManager = newSceneManager();
    const objects = [
      record('MVRLayer', 'Layer', 'layer'),
      record('MVRFixture', 'Kept', 'kept', 'layer'),
      record('MVRFixture', 'Deleted', 'deleted', 'layer'),
      record('MVRFixture', 'Broken', 'broken', 'layer', { scale: null as unknown as [1, 1, 1] })
    ];
    const models = [
      fixtureType('m-kept', 'missing.gdtf', { mvrParentId: 'kept' }),
      fixtureType('m-deleted', 'missing.gdtf', { mvrParentId: 'deleted' }),
      fixtureType('m-broken', 'spot.gdtf', { mvrParentId: 'broken' }),
      fixtureType('m-alone', 'missing.gdtf')
    ];
    await load(sceneManager, show(objects, { gdtfFixtures: models }));
    expect(placeholders(sceneManager.getObjectByName('Kept')!)).toBe(1);
    expect(sceneManager.getObjectByName('Maker Spot')).toBeUndefined();
    expect(texts('error')).toEqual(['2 objects of this show could not be shown — they are kept unchanged in the file']);

    sceneManager.getObjectByName('Deleted')!.removeFromParent();
    const saved = asFile(serializeShow(sceneManager, SHOW_RECORD));
    expect(saved.objects.map((object) => object.id)).toEqual(['layer', 'kept', 'broken']);
    expect(saved.gdtfFixtures).toEqual(asFile([models[0], models[2], models[3]]));
  });

  it('restores groups, each object in its first group only', async () => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([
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
    expect(texts('info')).toEqual(['1 object was in more than one group — each kept its first group']);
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
    const { view } = await load(newSceneManager(), show([], extra as Partial<ShowDocument>));
    if (expected) expect(view).toMatchObject(expected);
    else expect(view).toBeUndefined();
  });

  it('resets views and the technical file that the document does not carry', async () => {
    const sceneManager = newSceneManager();
    const view = { ...sceneManager.viewManager.captureSnapshot(), id: 'v1', name: 'Wide' };
    await load(sceneManager, show([], {
      views: [view],
      activeViewId: 'other',
      technicalFile: { pages: [{ id: 'p1', blocks: [] }, { id: 'p2', blocks: [] }] }
    }));
    expect(sceneManager.viewManager.getAll().map((v) => v.id)).toEqual(['v1']);
    expect(sceneManager.viewManager.getActiveViewId()).toBeNull();
    await load(sceneManager, show([]));
    expect(sceneManager.viewManager.getAll()).toEqual([]);
    expect(get(technicalFileStore).pages).toMatchObject([{ blocks: [] }]);
    expect(get(technicalFileStore).pages[0].id).not.toMatch(/^p[12]$/);
  });

  const block = { id: 'b1', type: 'legend', rect: { x: 1, y: 2, w: 30, h: 20 }, config: { showLayers: true } };
  it.each([
    ['no pages', {}],
    ['pages that are not a list', { pages: { p1: {} } }],
    ['no pages at all', { pages: [] }],
    ['a page without blocks', { pages: [{ id: 'p1' }] }],
    ['a block of an unknown type', { pages: [{ id: 'p1', blocks: [{ ...block, type: 'chart' }] }] }],
    ['a block without a size', { pages: [{ id: 'p1', blocks: [{ ...block, rect: { x: 1, y: 2 } }] }] }],
    ['a text block without paragraphs', { pages: [{ id: 'p1', blocks: [{ ...block, type: 'text-field', config: {} }] }] }]
  ])('starts a stored technical file with %s again from one empty page, with a warning', async (_, technicalFile) => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([], { technicalFile } as unknown as Partial<ShowDocument>));
    expect(get(technicalFileStore).pages).toMatchObject([{ blocks: [] }]);
    expect(texts('error')).toEqual([UNREADABLE_TECHNICAL_FILE]);
    expect(serializeShow(sceneManager, { name: 'Show', created: '' }).technicalFile!.pages).toHaveLength(1);
  });

  it('takes a sound stored technical file as it is', async () => {
    const technicalFile = { pages: [{ id: 'p1', blocks: [block] }] };
    await load(newSceneManager(), show([], { technicalFile } as unknown as Partial<ShowDocument>));
    expect(get(technicalFileStore)).toEqual(technicalFile);
    expect(texts('error')).toEqual([]);
  });

  // A stored size of a million metres once built a grid of millions of lines.
  it.each([
    [1e6, 200],
    [2, 10],
    [35, 35],
    [Number.NaN, 10],
    ['50', 10]
  ])('keeps a stored grid size of %s within the properties drawer range: %s', async (stored, size) => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([], { settings: { gridSize: stored as number } }));
    expect([sceneManager.helpers.gridSize, sceneManager.settings.get('gridSize')]).toEqual([size, size]);
  });

  it('creates saved positions only when none came in as objects', async () => {
    const positions = [{ uuid: 'p1', name: 'FOH' }];
    const cases: [ShowObjectRecord[], string[]][] = [
      [[], ['p1']],
      [[record('MVRPosition', 'Truss 1', 'p9')], ['p9']]
    ];
    for (const [objects, expected] of cases) {
      const sceneManager = newSceneManager();
      await load(sceneManager, show(objects, { positions }));
      expect(sceneManager.positionManager.getPositions().map((p) => p.uuid)).toEqual(expected);
    }
  });

  it('gives a support placeholder the height the support stores', async () => {
    const sceneManager = newSceneManager();
    await load(sceneManager, show([
      record('MVRSupport', 'Motor', 's1', null, { chainLength: 5 }),
      record('MVRSupport', 'Hoist', 's2')
    ]));
    const pole = (name: string) => (sceneManager.getObjectByName(name)!.children[0] as Mesh).geometry as CylinderGeometry;
    expect((sceneManager.getObjectByName('Motor') as MVRSupport).chainLength).toBe(5);
    expect(pole('Motor').parameters.height).toBe(5);
    expect(pole('Hoist').parameters.height).toBe(2);
  });
});
