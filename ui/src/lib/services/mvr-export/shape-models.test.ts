import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Box3, Scene, Vector3, type Object3D } from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { MVRLayer, MVRSceneObject, MVRTruss, showTree } from '$lib/editor/scene-model';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { createPrimitiveMesh } from '../primitive-meshes';
import { BlobReader } from '../test-support';
import { buildShowData, exportSceneToMvr, type ExportableScene } from './export';
import type { ExportMvrResult } from './records';
import { glbBytes } from './shape-files';
import { ShapeModels } from './shape-models';

const OPTIONS = { gdtfDir: '', mvrDir: '/d/mvr', files3dDir: '/d/3d' };

function show(...objects: Object3D[]): ExportableScene {
  const scene = new Scene();
  const exportable = Object.assign(scene, { transform: showTree(scene), keptRecords: { mvrElements: [] } }) as ExportableScene;
  const layer = new MVRLayer('Main');
  scene.add(layer);
  layer.add(...objects);
  return exportable;
}

function truss(name: string, shape: string, length: number, section = { width: 0.29, height: 0.29 }): MVRTruss {
  return MVRTruss.build({ name, shape, length, section });
}

function primitive(name: string, record: Record<string, unknown>): MVRSceneObject {
  const object = new MVRSceneObject(name);
  object.userData.geometry = { kind: 'primitive', ...record };
  object.add(createPrimitiveMesh(record.primitive, record.params as Record<string, number>, record.color as string));
  return object;
}

// The box of what the editor draws of the object, in its own frame.
function drawnBox(object: Object3D): Box3 {
  const drawn = object.children.find((child) => child.userData.isTrussMesh) ?? object.children[0];
  return new Box3().setFromObject(drawn);
}

async function loadedBox(bytes: Uint8Array): Promise<Box3> {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  const gltf = await new GLTFLoader().parseAsync(buffer, '');
  return new Box3().setFromObject(gltf.scene);
}

beforeEach(() => {
  vi.stubGlobal('FileReader', BlobReader);
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

let shell: ShellDouble | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('drawn shapes as model files', () => {
  it('gives one file to each distinct shape and size, shared by the objects that draw it', () => {
    const objects = [
      truss('A', 'rectangular', 4),
      truss('B', 'rectangular', 4),
      truss('Drawn as rectangular', 'ladder', 4),
      truss('Longer', 'rectangular', 6),
      truss('Narrower', 'rectangular', 4, { width: 0.22, height: 0.22 }),
      truss('Triangle', 'triangulated', 4),
      primitive('Box', { primitive: 'box' }),
      primitive('Box at its defaults', { primitive: 'box', params: { width: 1, height: 1, depth: 1 } }),
      primitive('Wide box', { primitive: 'box', params: { width: 2 } }),
      primitive('Red box', { primitive: 'box', color: '#ff0000' }),
      primitive('Sphere', { primitive: 'sphere' })
    ];
    const { show: data, filesToEmbed, notWritten, shapes } = buildShowData(show(...objects), 'S', OPTIONS);
    const files = data.objects[0].children.map((record) => record.geometries?.map((part) => part.fileName));
    const [a, b, ladder, longer, narrower, triangle, box, defaults, wide, red, sphere] = files.map((names) => names?.[0]);
    expect(files.every((names) => names?.length === 1)).toBe(true);
    expect([b, ladder]).toEqual([a, a]);
    expect(defaults).toBe(box);
    const distinct = [a, longer, narrower, triangle, box, wide, red, sphere];
    expect(new Set(distinct).size).toBe(distinct.length);
    expect(shapes.map((shape) => shape.fileName)).toEqual(distinct);
    expect(filesToEmbed).toEqual(shapes.map(({ fileName, sourcePath }) => ({ archiveName: fileName, sourcePath })));
    for (const { sourcePath, fileName } of shapes) expect(sourcePath.startsWith(`/d/3d/${fileName}.`)).toBe(true);
    expect(a).toMatch(/^kalverin-truss-rectangular-[0-9a-f]{8}\.glb$/);
    // Our own import knows the file by the drawn record that names it.
    const drawn = data.objects[0].children.map((record) => JSON.parse(record.drawnRecord!).model);
    expect(drawn).toEqual(files.map((names) => names![0]));
    expect(notWritten).toEqual([]);
  });

  it('gives the same names to the same show, and none to trusses and objects with model files', () => {
    const modelled = truss('Modelled', 'rectangular', 4);
    modelled.trussSource = 'mvr-geometry';
    const imported = new MVRSceneObject('Imported');
    imported.userData.geometry = { kind: 'import', relativePath: 'set.glb', format: 'glb' };
    const parts = new MVRSceneObject('Parts');
    parts.userData.geometry = { kind: 'primitive', primitive: 'box' };
    parts.userData.geometries = [{ kind: 'import', relativePath: 'part.glb', format: 'glb' }];
    const names = () => {
      const { show: data, shapes } = buildShowData(show(truss('T', 'pipe', 3), modelled, imported, parts), 'S', OPTIONS);
      return [data.objects[0].children.map((record) => record.geometryFile), shapes.length];
    };
    const first = names();
    expect(first).toEqual(names());
    expect(first[0]).toEqual([expect.stringMatching(/^kalverin-truss-pipe-/), undefined, 'set.glb', 'part.glb']);
    expect(first[1]).toBe(1);
  });

  it.each([
    ['a rectangular truss', () => truss('T', 'rectangular', 4)],
    ['a triangular truss', () => truss('T', 'triangulated', 2.5, { width: 0.39, height: 0.35 })],
    ['a pipe', () => truss('T', 'pipe', 3, { width: 0.048, height: 0.048 })],
    ['a box', () => primitive('B', { primitive: 'box', params: { width: 1.5, height: 0.5, depth: 2 } })],
    ['a cylinder', () => primitive('C', { primitive: 'cylinder', params: { radiusTop: 0.2, height: 3 } })],
    ['a plane', () => primitive('P', { primitive: 'plane', params: { width: 4, height: 2 } })]
  ])('writes %s as a GLB that loads with the box the editor draws, in metres and Y up', async (_, make) => {
    const object = make();
    const model = new ShapeModels('/d/3d').modelOf(object)!;
    const bytes = await glbBytes(model.build());
    expect(new TextDecoder().decode(bytes.slice(0, 4))).toBe('glTF');
    const [loaded, drawn] = [await loadedBox(bytes), drawnBox(object)];
    for (const [got, want] of [
      [loaded.min, drawn.min],
      [loaded.max, drawn.max]
    ] as [Vector3, Vector3][]) {
      expect(got.distanceTo(want)).toBeLessThan(1e-6);
    }
    expect(await glbBytes(model.build())).toEqual(bytes);
  });
});

describe('exportSceneToMvr with drawn shapes', () => {
  const answered = (): ExportMvrResult => ({ success: true, filePath: '/out/s.mvr', missingGdtf: [], error: null });

  it('writes each shape file before the call and removes it after, whatever the call answers', async () => {
    const seen: Record<string, string>[] = [];
    let answer: () => ExportMvrResult = answered;
    shell = installShellDouble({
      dialogs: { save: '/out/s.mvr' },
      commands: {
        export_mvr: (args) => {
          for (const { sourcePath } of args.filesToEmbed as { sourcePath: string }[]) {
            const bytes = shell!.fs.run('read_file', { path: sourcePath }) as Uint8Array;
            seen.push({ sourcePath, magic: new TextDecoder().decode(bytes.slice(0, 4)) });
          }
          return answer();
        }
      }
    });
    const scene = show(truss('A', 'rectangular', 4), truss('B', 'rectangular', 4), primitive('Box', { primitive: 'box' }));
    expect(await exportSceneToMvr(scene, { name: 's' }, OPTIONS)).toEqual(answered());
    expect(seen.map(({ magic }) => magic)).toEqual(['glTF', 'glTF']);
    expect(shell.fs.run('read_dir', { path: '/d/3d' })).toEqual([]);

    answer = () => {
      throw new Error('the archive could not be written');
    };
    await expect(exportSceneToMvr(scene, { name: 's' }, OPTIONS)).rejects.toThrow('the archive could not be written');
    expect(seen).toHaveLength(4);
    expect(shell.fs.run('read_dir', { path: '/d/3d' })).toEqual([]);
  });
});
