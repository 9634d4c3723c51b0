import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Box3, BufferGeometry, Group, Mesh, MeshBasicMaterial, MeshPhongMaterial, MeshStandardMaterial, Vector3, type Object3D } from 'three';
import { setTransport } from '$lib/shell';
import { onBackgroundNotice } from './background-notices';
import { rewriteTextureAddress, WHITE_PIXEL } from './external-textures';
import { parseGeometryTree } from './gdtf/geometry-tree';
import { at, fileResponse, glbBox, modelRecord, nativeFor, primitiveBytes, settle } from './gdtf/native.testing';
import { GDTF3DService } from './gdtf-3d';
import { GDTFBridgeService } from './gdtf-bridge';
import { modelLoadFailures } from './model-load-failures';
import { normalizeModelMaterials } from './model-materials';
import { clearModelLoadFailures } from './scene-object-meshes';

function sizeOf(object: Object3D): number[] {
  object.updateMatrixWorld(true);
  return new Box3()
    .setFromObject(object)
    .getSize(new Vector3())
    .toArray()
    .map((side) => Number(side.toFixed(4)));
}

async function load(path = 'spot.gdtf') {
  const result = await GDTFBridgeService.loadFixture(path);
  if (!result) throw new Error('fixture did not load');
  return result.sceneObject;
}

beforeEach(() => {
  GDTF3DService.clearModelCache();
  GDTF3DService.primitiveCache.clear();
  modelLoadFailures.clear();
});

afterEach(() => {
  setTransport(null);
  vi.restoreAllMocks();
});

describe('findModelPath', () => {
  const listing = ['models/gltf/yokehead.glb', 'models/3ds/head.3ds', 'models/gltf/head.glb', 'models/svg/head.svg'];
  it.each([
    ['head', listing, 'models/3ds/head.3ds'],
    ['HEAD', ['models/gltf/Head.GLB'], 'models/gltf/Head.GLB'],
    ['head.glb', listing, 'models/gltf/head.glb'],
    ['head', ['models/gltf/yokehead.glb', 'models/gltf/head2.glb'], 'models/gltf/yokehead.glb'],
    ['Head', ['models/gltf/yokehead.glb'], null],
    ['lens', listing, null],
    ['lens', undefined, 'lens']
  ])('%s in %j', (file, paths, expected) => {
    expect(GDTF3DService.findModelPath(file, paths)).toBe(expected);
  });
});

describe('model resolution', () => {
  const dims = { length: 0.4, width: 0.2, height: 0.3 };
  it.each([
    ['an exact member before a longer name', modelRecord({ file: 'head', ...dims }), ['models/gltf/yokehead.glb', 'models/3ds/head.3ds'], ['read_gdtf_file models/3ds/head.3ds'], false],
    ['a member found by substring', modelRecord({ file: 'head', ...dims }), ['models/gltf/yokehead.glb'], ['read_gdtf_file models/gltf/yokehead.glb'], false],
    ['the shipped primitive when no member matches', modelRecord({ file: 'lens', primitiveType: 'Head', ...dims }), ['models/gltf/body.glb'], ['read_primitive_model 1.0/primitivetype_head.3ds'], false],
    ['a primitive named by the model name', modelRecord({ name: ' YOKE ', ...dims }), [], ['read_primitive_model 1.0/primitivetype_yoke.3ds'], false],
    ['a procedural box for a cube name', modelRecord({ name: ' Cube ', primitiveType: 'Lamp', ...dims }), [], [], false],
    ['a placeholder for anything else', modelRecord({ name: 'Lens', primitiveType: 'Lamp', ...dims }), [], [], true]
  ])('%s', async (_, model, listing, reads, placeholder) => {
    const native = nativeFor(
      { 'spot.gdtf': { models: [model], listing } },
      { read_gdtf_file: ({ filePath }) => fileResponse(String(filePath).endsWith('.3ds') ? primitiveBytes('1.0/primitivetype_head.3ds') : glbBox(1, 2, 4)) }
    );
    const object = await load();
    const modelReads = native.messages.flatMap((message) =>
      message.kind === 'invoke' && message.cmd.startsWith('read_') ? [`${message.cmd} ${message.args.filePath ?? message.args.name}`] : []
    );
    expect(modelReads).toEqual(reads);
    expect(object.userData.usedPlaceholderGeometry).toBe(placeholder);
    expect(sizeOf(object)).toEqual([0.4, 0.3, 0.2]);
    expect(object.getObjectByName('Base_model')?.parent?.name).toBe('Base');
  });
});

describe('fitting', () => {
  it.each([
    ['stretched per axis to the record', { length: 0.4, width: 0.2, height: 0.3 }, [0.4, 0.3, 0.2]],
    ['one dimension zero: largest side 0.3', { length: 0.4, width: 0.2, height: 0 }, [0.075, 0.15, 0.3]],
    ['no dimensions: largest side 0.3', {}, [0.075, 0.15, 0.3]]
  ])('%s', async (_, dims, expected) => {
    nativeFor({ 'spot.gdtf': { models: [modelRecord({ file: 'body', ...dims })], listing: ['models/gltf/body.glb'] } });
    expect(sizeOf(await load())).toEqual(expected);
  });

  it('gives an axis too thin to measure the mean of the other ratios', () => {
    const scale = GDTF3DService.computeFitScale(new Vector3(2, 0, 1), { length: 1, height: 5, width: 2 });
    expect(scale?.toArray()).toEqual([0.5, 1.25, 2]);
    expect(GDTF3DService.computeFitScale(new Vector3(0, 0, 0), { length: 1, height: 1, width: 1 })).toBeNull();
  });

  it.each([
    [at(0, 0, 0.5), [0, 0.5, 0]],
    [at(0, 0.3, 0), [0, 0, -0.3]]
  ] as const)('places a node moved by %s', async (position, expected) => {
    const parent = new Group();
    const node = parseGeometryTree({ name: 'Head', position }, []);
    await GDTF3DService.buildGeometryHierarchy(node, [], parent, 'spot.gdtf', [], { count: 0 });
    expect(parent.children[0].position.toArray().map((v) => Number(v.toFixed(6)) + 0)).toEqual(expected);
  });

  // A fixture whose one offset part lies along Y was once guessed to be Y-up: its 3DS body was
  // turned while the part's matrix was not, so body and panel came apart.
  it('turns a part offset along Y the way it turns the 3DS body', async () => {
    const geometries = [{ name: 'Base', model: 'Body', position: at(0, 0, 0), geometries: [{ name: 'Panel', position: at(0, 0.3, 0) }] }];
    nativeFor(
      { 'spot.gdtf': { models: [modelRecord({ file: 'body' })], geometries, listing: ['models/3ds/body.3ds'] } },
      { read_gdtf_file: () => fileResponse(primitiveBytes('1.0/primitivetype_head.3ds')) }
    );
    const object = await load();
    const panel = object.getObjectByName('Panel')!.position.toArray().map((v) => Number(v.toFixed(6)) + 0);
    expect(panel).toEqual([0, 0, -0.3]);
    const body = object.getObjectByName('Base_model')!.children[0];
    expect(body.rotation.x).toBeCloseTo(-Math.PI / 2, 6);
  });
});

describe('faults of the file, reported once', () => {
  it('names modes beyond a universe and unreadable members once per file, and builds the rest', async () => {
    const told: string[] = [];
    const stopNotices = onBackgroundNotice(({ kind, text }) => void told.push(`${kind}: ${text}`));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const modes = [{ name: 'Huge', channelCount: 4294967295 }, { name: '', channelCount: 600 }, { name: 'Std', channelCount: 512 }];
    const fixtureType = { name: 'Wall', models: { models: [modelRecord({ file: 'body' })] }, geometries: { geometries: [{ name: 'Base', model: 'Body', position: at(0, 0, 0) }] }, dmxModes: { dmxModes: modes } };
    const native = nativeFor(
      { 'wall.gdtf': { models: [] } },
      {
        extract_gdtf_resources: () => ({
          success: true,
          resources: { models: ['models/gltf/body.glb'], wheels: [], textures: [], thumbnail: null },
          unreadable: [{ name: 'thumbnail.png', reason: 'Compression method not supported' }]
        }),
        parse_gdtf_file: () => ({ success: true, data: JSON.stringify({ dataVersion: '1.2', fixtureType }) })
      }
    );
    await load('wall.gdtf');
    const object = await load('wall.gdtf');
    expect(object.userData.usedPlaceholderGeometry).toBe(false);
    expect(native.invocations('read_gdtf_file')).toHaveLength(1);
    stopNotices();
    expect(told).toEqual([
      'info: "wall.gdtf": unreadable members left out: thumbnail.png.',
      'info: Fixture type "Wall": "Huge" (4294967295 channels), "Mode 2" (600 channels) exceed the 512 channels of a DMX universe and are patched as 512.'
    ]);
    expect(warn).toHaveBeenCalledTimes(2);
  });
});

describe('models of their own kind', () => {
  // Once both became placeholders and the show said "GDTF model not found".
  it('a pigtail is a small cable, an undefined model without a file draws nothing; neither is a missing model', async () => {
    const pigtail = modelRecord({ name: 'Pigtail', primitiveType: 'Pigtail', length: 0.15, width: 0.035, height: 0.05 });
    const empty = modelRecord({ name: 'Lens', primitiveType: 'Undefined', file: ' ', length: 0.1, width: 0.1, height: 0.1 });
    const geometries = [{ name: 'Base', model: 'Pigtail', position: at(0, 0, 0), geometries: [{ name: 'Lens', model: 'Lens', position: at(0, 0, 0) }] }];
    const native = nativeFor({ 'spot.gdtf': { models: [pigtail, empty], geometries } });
    const object = await load();
    expect(object.userData.usedPlaceholderGeometry).toBe(false);
    expect(sizeOf(object.getObjectByName('Base_model')!)).toEqual([0.15, 0.035, 0.035]);
    expect(object.getObjectByName('Lens')!.children).toEqual([]);
    expect(native.messages.some((message) => message.kind === 'invoke' && message.cmd.startsWith('read_'))).toBe(false);
  });
});

describe('placeholders', () => {
  const fitted = { length: 0.4, width: 0.2, height: 0.3 };
  it.each([
    ['a model file that fails, fitted like the model', modelRecord({ file: 'body', ...fitted }), { read_gdtf_file: () => Promise.reject('File not found in GDTF: no entry') }],
    ['a model file answered without data', modelRecord({ file: 'body', ...fitted }), { read_gdtf_file: () => ({ success: false, data: null, error: null }) }],
    ['a primitive that cannot be read', modelRecord({ primitiveType: 'Base', ...fitted }), { read_primitive_model: () => Promise.reject('Failed to read primitive model') }]
  ])('counts %s', async (_, model, overrides) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    nativeFor({ 'spot.gdtf': { models: [model], listing: ['models/gltf/body.glb'] } }, overrides);
    const object = await load();
    expect(object.userData.usedPlaceholderGeometry).toBe(true);
    expect(sizeOf(object)).toEqual([0.4, 0.3, 0.2]);
  });

  it('draws references cut off by the expansion budget as placeholders', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const reference = (i: number) => ({ name: '', geometry: `L${i + 1}`, position: at(0, 0, 0) });
    const geometries = Array.from({ length: 20 }, (_, i) => ({
      name: `L${i}`,
      geometryReferences: i < 19 ? [reference(i), reference(i), reference(i)] : []
    }));
    nativeFor({ 'spot.gdtf': { models: [modelRecord({})], geometries } });
    const object = await load();
    expect(object.userData.usedPlaceholderGeometry).toBe(true);
    expect(object.getObjectByProperty('isPlaceholder', true)).toBeUndefined();
    let placeholders = 0;
    object.traverse((node) => (placeholders += node.userData.isPlaceholder && (node as Mesh).isMesh ? 1 : 0));
    expect(placeholders).toBeGreaterThan(0);
  });

  it('answers null for a fixture type that cannot be parsed', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    nativeFor({ 'spot.gdtf': { models: [] } }, { parse_gdtf_file: () => ({ success: true, data: '{not json' }) });
    expect(await GDTFBridgeService.loadFixture('spot.gdtf')).toBeNull();
    expect(error).toHaveBeenCalledWith('GDTFBridge: failed to parse fixture', 'spot.gdtf');
  });

  it('builds without members when the listing fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    nativeFor({ 'spot.gdtf': { models: [modelRecord({ file: 'body', primitiveType: 'Head' })] } }, { extract_gdtf_resources: () => Promise.reject('Failed to open GDTF file: gone') });
    const result = await GDTFBridgeService.loadFixture('spot.gdtf');
    expect(result?.resourcePaths).toEqual([]);
    expect(result?.extractedResources).toEqual({ success: false, error: 'Failed to open GDTF file: gone' });
    expect(result?.sceneObject.userData.usedPlaceholderGeometry).toBe(false);
  });
});

describe('model file loads', () => {
  it('lets the seventh of seven fixture types wait for a free slot', async () => {
    const files = Object.fromEntries(
      Array.from({ length: 7 }, (_, i) => [`type${i}.gdtf`, { models: [modelRecord({ file: 'body' })], listing: ['models/gltf/body.glb'] }])
    );
    const answers: (() => void)[] = [];
    const native = nativeFor(files, {
      read_gdtf_file: () => new Promise((resolve) => answers.push(() => resolve(fileResponse(glbBox(1, 1, 1)))))
    });
    const loads = Object.keys(files).map((path) => GDTFBridgeService.loadFixture(path));
    await settle();
    const readPaths = () => native.invocations('read_gdtf_file').map((args) => args.gdtfPath);
    expect(readPaths()).toEqual(['type0.gdtf', 'type1.gdtf', 'type2.gdtf', 'type3.gdtf', 'type4.gdtf', 'type5.gdtf']);
    answers[2]();
    await settle();
    expect(readPaths()).toHaveLength(7);
    expect(readPaths()[6]).toBe('type6.gdtf');
    answers.forEach((answer) => answer());
    expect((await Promise.all(loads)).every((result) => result?.sceneObject.userData.usedPlaceholderGeometry === false)).toBe(true);
  });

  it.each([
    ['one reason', ['gone', 'gone', 'gone', 'gone'], ['gone']],
    ['a changed reason', ['gone', 'gone', 'broken', 'broken'], ['gone', 'broken']],
    ['alternating reasons', ['gone', 'broken', 'gone', 'gone'], ['gone', 'broken', 'gone']]
  ])('tries a failing member at most 3 times and reports %s once', async (_, reasons, reported) => {
    const told: string[] = [];
    const stopNotices = onBackgroundNotice(({ kind, text }) => void told.push(`${kind}: ${text}`));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failing = [...reasons];
    const native = nativeFor({ 'spot.gdtf': { models: [modelRecord({ file: 'body' })], listing: ['models/gltf/body.glb'] } }, {
      read_gdtf_file: () => Promise.reject(failing.shift())
    });
    for (let i = 0; i < 4; i += 1) await load();
    expect(native.invocations('read_gdtf_file')).toHaveLength(3);
    expect(warn.mock.calls.map(([text]) => text)).toEqual(reported.slice(0, 3).map((reason) => `Failed to load model models/gltf/body.glb: ${reason}`));
    stopNotices();
    expect(told).toEqual(reported.slice(0, 3).map(() => 'error: Model failed to load: models/gltf/body.glb'));
    clearModelLoadFailures();
    await load();
    expect(native.invocations('read_gdtf_file')).toHaveLength(4);
  });

  it('reads a member once and shares its template until the cache is cleared', async () => {
    const native = nativeFor({ 'spot.gdtf': { models: [modelRecord({ file: 'body' })], listing: ['models/gltf/body.glb'] } });
    const [first, second] = await Promise.all([load(), load()]);
    expect(native.invocations('read_gdtf_file')).toHaveLength(1);
    const meshOf = (object: Object3D) => object.getObjectByProperty('isMesh', true) as Mesh;
    expect(meshOf(first).geometry).toBe(meshOf(second).geometry);
    expect(meshOf(first).userData.sharedGeometry).toBe(true);
    const disposed = vi.fn();
    meshOf(first).geometry.addEventListener('dispose', disposed);
    GDTF3DService.clearModelCache();
    await settle();
    expect(disposed).toHaveBeenCalledOnce();
    await load();
    expect(native.invocations('read_gdtf_file')).toHaveLength(2);
  });

  it('keeps one primitive template when two reads overlap and disposes the other', async () => {
    const dispose = vi.spyOn(BufferGeometry.prototype, 'dispose');
    const native = nativeFor({ 'spot.gdtf': { models: [modelRecord({ primitiveType: 'Head' })] } });
    const [first, second] = await Promise.all([load(), load()]);
    expect(native.invocations('read_primitive_model')).toHaveLength(2);
    const template = GDTF3DService.primitiveCache.get('1.0/primitivetype_head.3ds')!;
    const geometries = (object: Object3D) => {
      const found: BufferGeometry[] = [];
      object.traverse((node) => (node as Mesh).isMesh && found.push((node as Mesh).geometry));
      return found;
    };
    expect(geometries(first)).toEqual(geometries(template));
    expect(geometries(second)).toEqual(geometries(template));
    expect(dispose.mock.contexts.some((geometry) => geometries(template).includes(geometry as BufferGeometry))).toBe(false);
    expect(dispose.mock.contexts).toHaveLength(geometries(template).length);
    await load();
    expect(native.invocations('read_primitive_model')).toHaveLength(2);
  });
});

describe('materials and textures', () => {
  it.each([
    ['tex/wood.PNG', WHITE_PIXEL],
    ['https://x.test/a.jpeg?v=2', WHITE_PIXEL],
    ['image.tiff', WHITE_PIXEL],
    ['scene.bin', 'scene.bin'],
    ['blob:abc', 'blob:abc'],
    ['png', 'png']
  ])('rewrites %s', (url, expected) => {
    expect(rewriteTextureAddress(url)).toBe(expected);
  });

  it('converts loaded materials to standard ones and fills missing ones', () => {
    const phong = new MeshPhongMaterial({ color: 0x123456, emissive: 0x111111, opacity: 0.5, transparent: true, name: 'lens' });
    const basic = new MeshBasicMaterial();
    const standard = new MeshStandardMaterial();
    const geometry = new BufferGeometry();
    const meshes: Mesh[] = [new Mesh(geometry, phong), new Mesh(geometry, [basic, standard]), new Mesh(geometry, [])];
    const root = new Group().add(...meshes);
    normalizeModelMaterials(root);
    const converted = meshes[0].material as MeshStandardMaterial;
    expect(converted).toBeInstanceOf(MeshStandardMaterial);
    expect([converted.color.getHex(), converted.emissive.getHex(), converted.opacity, converted.transparent, converted.name]).toEqual([0x123456, 0x111111, 0.5, true, 'lens']);
    expect([converted.metalness, converted.roughness]).toEqual([0.2, 0.8]);
    expect(meshes[1].material).toEqual([basic, standard]);
    expect((meshes[2].material as MeshStandardMaterial).color.getHex()).toBe(0xcccccc);
  });
});
