import { BoxGeometry, Group, Matrix4, Mesh, MeshPhongMaterial, MeshStandardMaterial, type Object3D } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onBackgroundNotice } from './background-notices';
import type { GeometryRecord, ImportScaleReport } from './geometry-records';
import { nextLoadGeneration } from './load-generation';
import { clearModelLoadFailures, clearModelTemplateCache, createSceneObjectMesh, createSceneObjectParts } from './scene-object-meshes';

const loader = vi.hoisted(() => ({ loadModelFile: vi.fn() }));
vi.mock('./model-file-loaders', () => loader);

const FILES = '/home/u/plans/KALVERIN_data/3d files';
const resolve = (name: string) => `${FILES}/${name}`;

// A model file of the given largest side, in file units, drawn with a foreign material.
const model = (side: number) => {
  const group = new Group();
  group.add(new Mesh(new BoxGeometry(side, side / 2, side / 4), new MeshPhongMaterial({ color: 0x123456 })));
  return group;
};

interface Pending {
  path: string;
  format: string;
  resolve(value: Object3D): void;
  reject(error: unknown): void;
}

let pending: Pending[];
let toasts: string[];
let stopNotices: () => void;

beforeEach(() => {
  pending = [];
  toasts = [];
  loader.loadModelFile.mockReset().mockImplementation(
    (path: string, format: string) => new Promise((resolve, reject) => pending.push({ path, format, resolve, reject }))
  );
  stopNotices = onBackgroundNotice(({ kind, text }) => void toasts.push(`${kind}: ${text}`));
  for (const level of ['warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  clearModelTemplateCache();
  clearModelLoadFailures();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Loads left open would keep their slots into the next test.
afterEach(async () => {
  for (const load of pending) load.resolve(new Group());
  await settle();
  stopNotices();
  vi.restoreAllMocks();
});

function load(record: GeometryRecord, name = 'Riser', generation = nextLoadGeneration()) {
  const object = new Group();
  object.name = name;
  const calls = { failed: [] as string[], loaded: [] as Object3D[], reports: [] as ImportScaleReport[] };
  createSceneObjectMesh(
    object,
    record,
    resolve,
    generation,
    (failed) => calls.failed.push(failed),
    (loaded) => calls.loaded.push(loaded),
    (report) => calls.reports.push(report)
  );
  return { object, calls };
}

const wrapperOf = (object: Object3D) => object.children.find((child) => child.userData.isImportWrapper);
const placeholderCount = (object: Object3D) => object.children.filter((child) => child.userData.isPlaceholder).length;
const warnings = () => vi.mocked(console.warn).mock.calls.map((call) => call.join(' '));

describe('imported models', () => {
  it.each([
    ['a glb of 1800 units renders at 1800 m and asks for millimetres', 'glb', {}, 1800, 1, { renderedMaxDim: 1800, suggestedUnit: 'mm' }],
    ['a 3ds of 5000 units renders at 5 m', '3ds', {}, 5000, 0.001, null],
    ['a 3ds of 50000 units renders at 50 m with no suggestion', '3ds', {}, 50000, 0.001, { renderedMaxDim: 50 }],
    ['a glb of 250000 units gets an override', 'glb', {}, 250000, 1, { renderedMaxDim: 250000, suggestedOverride: 0.001 }],
    ['a record in centimetres is never flagged', 'glb', { sourceUnit: 'cm' }, 250000, 0.01, null],
    ['an explicit override is never flagged', 'glb', { scaleOverride: 0.5 }, 1000, 0.5, null]
  ])('%s', async (_, format, scale, side, factor, report) => {
    const { object, calls } = load({ kind: 'import', relativePath: 'riser.glb', format, ...scale });
    await settle();
    expect(pending.map(({ path, format }) => [path, format])).toEqual([[`${FILES}/riser.glb`, format]]);
    pending[0].resolve(model(side));
    await settle();
    const wrapper = wrapperOf(object)!;
    expect(wrapper.scale.toArray()).toEqual([factor, factor, factor]);
    const mesh = wrapper.children[0].children[0] as Mesh;
    expect(mesh.userData.sharedGeometry).toBe(true);
    expect(mesh.material).toBeInstanceOf(MeshStandardMaterial);
    expect(calls.loaded).toEqual([object]);
    const expected = report && {
      objectId: object.uuid,
      relativePath: 'riser.glb',
      name: 'Riser',
      object,
      detectedMaxDim: side,
      ...report
    };
    expect(calls.reports).toEqual(expected ? [expected] : []);
  });

  it('loads a file once per format however many objects use it', async () => {
    const generation = nextLoadGeneration();
    const first = load({ kind: 'import', relativePath: 'stage.obj', format: 'obj' }, 'A', generation);
    const second = load({ kind: 'import', relativePath: 'stage.obj', format: 'obj' }, 'B', generation);
    const other = load({ kind: 'import', relativePath: 'stage.obj', format: 'stl' }, 'C', generation);
    await settle();
    expect(pending.map(({ format }) => format)).toEqual(['obj', 'stl']);
    pending[0].resolve(model(2));
    pending[1].resolve(model(3));
    await settle();
    expect([first, second, other].map(({ calls }) => calls.loaded.length)).toEqual([1, 1, 1]);
    const size = (object: Object3D) => (wrapperOf(object)!.children[0].children[0] as Mesh).geometry;
    expect(size(first.object)).toBe(size(second.object));
    expect(size(other.object)).not.toBe(size(first.object));
  });

  it('adds nothing to an object of an earlier show load, neither model nor placeholder', async () => {
    const generation = nextLoadGeneration();
    const loaded = load({ kind: 'import', relativePath: 'late.glb', format: 'glb' }, 'Late', generation);
    const failed = load({ kind: 'import', relativePath: 'broken.glb', format: 'glb' }, 'Broken', generation);
    nextLoadGeneration();
    await settle();
    pending[0].resolve(model(2));
    pending[1].reject(new Error('bad header'));
    await settle();
    for (const { object, calls } of [loaded, failed]) {
      expect(object.children).toEqual([]);
      expect(calls).toEqual({ failed: [], loaded: [], reports: [] });
    }
    expect(toasts).toEqual([]);
  });

  it('shows a failure once per reason and gives up on a file after three failures', async () => {
    const attempt = async (reason: string) => {
      const { object, calls } = load({ kind: 'import', relativePath: 'broken.fbx', format: 'fbx' }, '');
      await settle();
      pending.at(-1)?.reject(new Error(reason));
      await settle();
      return { placeholders: placeholderCount(object), failed: calls.failed };
    };
    expect(await attempt('bad header')).toEqual({ placeholders: 1, failed: ['broken.fbx'] });
    expect(await attempt('bad header')).toEqual({ placeholders: 1, failed: ['broken.fbx'] });
    expect(await attempt('truncated')).toEqual({ placeholders: 1, failed: ['broken.fbx'] });
    const loads = loader.loadModelFile.mock.calls.length;
    expect(await attempt('never tried')).toEqual({ placeholders: 1, failed: ['broken.fbx'] });
    expect(loader.loadModelFile.mock.calls.length).toBe(loads);
    expect(toasts).toEqual(['error: Object model failed to load: broken.fbx', 'error: Object model failed to load: broken.fbx']);
    expect(vi.mocked(console.error).mock.calls.map((call) => call[0])).toEqual([
      '[sceneObjectMeshFactory] failed to load broken.fbx: bad header',
      '[sceneObjectMeshFactory] failed to load broken.fbx: truncated'
    ]);
  });

  it('loads only plain file names inside 3d files', () => {
    for (const relativePath of ['../../.ssh/id_rsa', '/etc/passwd', 'x/b.glb', 'a\\b.glb', '..', undefined]) {
      const { object, calls } = load({ kind: 'import', relativePath, format: 'glb' } as GeometryRecord, '');
      expect(placeholderCount(object)).toBe(1);
      expect(calls.failed).toEqual([String(relativePath ?? '')]);
    }
    expect(loader.loadModelFile).not.toHaveBeenCalled();
    expect(warnings()).toEqual([
      '[sceneObjectMeshFactory] model not loaded, not a file name inside 3d files: ../../.ssh/id_rsa',
      '[sceneObjectMeshFactory] model not loaded, not a file name inside 3d files: /etc/passwd',
      '[sceneObjectMeshFactory] model not loaded, not a file name inside 3d files: x/b.glb',
      '[sceneObjectMeshFactory] model not loaded, not a file name inside 3d files: a\\b.glb',
      '[sceneObjectMeshFactory] model not loaded, not a file name inside 3d files: ..',
      '[sceneObjectMeshFactory] model not loaded, not a file name inside 3d files: undefined'
    ]);
  });

  it('loads at most six files at once, the others in arrival order', async () => {
    const names = Array.from({ length: 8 }, (_, i) => `m${i}.glb`);
    const generation = nextLoadGeneration();
    for (const name of names) createSceneObjectMesh(new Group(), { kind: 'import', relativePath: name, format: 'glb' }, resolve, generation);
    await settle();
    expect(pending.map(({ path }) => path)).toEqual(names.slice(0, 6).map(resolve));
    pending[3].resolve(model(1));
    pending[0].reject(new Error('gone'));
    await settle();
    expect(pending.map(({ path }) => path).slice(6)).toEqual(names.slice(6).map(resolve));
  });
});

describe('primitives and parts', () => {
  it('builds a primitive at once from its defaults and parameters', () => {
    const { object, calls } = load({ kind: 'primitive', primitive: 'cylinder', params: { height: 3 } });
    const mesh = object.children[0] as Mesh;
    expect((mesh.geometry as unknown as { parameters: object }).parameters).toMatchObject({ radiusTop: 0.5, radiusBottom: 0.5, height: 3, radialSegments: 16 });
    expect((mesh.material as MeshStandardMaterial).color.getHexString()).toBe('00ff00');
    expect(calls.loaded).toEqual([object]);
    const unknown = load({ kind: 'primitive', primitive: 'torus', color: '#ff0000' }).object.children[0] as Mesh;
    expect(unknown.geometry.getAttribute('position')).toBeUndefined();
  });

  it('places each part by its matrix, or by its fields when the matrix cannot be used', async () => {
    const object = new Group();
    object.name = 'Set';
    const matrix = new Matrix4().makeTranslation(1, 2, 3).toArray();
    const singular = [...matrix];
    singular[0] = 0;
    const loaded: Object3D[] = [];
    const parts: GeometryRecord[] = [
      { kind: 'import', relativePath: 'a.glb', format: 'glb', matrix },
      { kind: 'import', relativePath: 'a.glb', format: 'glb', matrix: singular, position: [4, 5, 6], scale: [2, NaN, 2] },
      { kind: 'import', relativePath: 'a.glb', format: 'glb', matrix: [1, 2], rotation: [0, Math.PI, 0] }
    ];
    createSceneObjectParts(object, parts, resolve, nextLoadGeneration(), undefined, (o) => loaded.push(o));
    await settle();
    expect(object.children.map((part) => part.name)).toEqual(['Set · part 1', 'Set · part 2', 'Set · part 3']);
    expect(object.children.map((part) => part.userData.geometry)).toEqual(parts);
    const [first, second, third] = object.children;
    expect(first.matrix.toArray()).toEqual(matrix);
    expect(second.position.toArray()).toEqual([4, 5, 6]);
    expect(second.scale.toArray()).toEqual([2, 1, 2]);
    expect(third.rotation.y).toBeCloseTo(Math.PI);
    pending[0].resolve(model(1));
    await settle();
    expect(loaded).toEqual([object, object, object]);
    expect(object.children.every((part) => wrapperOf(part))).toBe(true);
  });
});
