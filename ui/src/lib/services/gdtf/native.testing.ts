import { readFileSync } from 'node:fs';
import { BoxGeometry } from 'three';
import { installShellDouble } from '$lib/shell/testing';
import type { GdtfDocumentNode, GdtfModelRecord } from './document';

export type Handler = (args: Record<string, unknown>) => unknown;

export const fileResponse = (bytes: Uint8Array) => ({ success: true, data: bytes, error: null });

const PRIMITIVES = new URL('../../../../../resources/gdtf-primitives/', import.meta.url);

// The shipped primitive model as `read_primitive_model` serves it.
export const primitiveBytes = (name: string) => new Uint8Array(readFileSync(new URL(name, PRIMITIVES)));

function padded(bytes: Uint8Array, fill: number): Uint8Array {
  const out = new Uint8Array(Math.ceil(bytes.length / 4) * 4).fill(fill);
  out.set(bytes);
  return out;
}

// A binary glTF file holding one box mesh of the given size, centred on the origin.
export function glbBox(x: number, y: number, z: number): Uint8Array {
  const box = new BoxGeometry(x, y, z);
  const positions = new Float32Array(box.getAttribute('position').array);
  const indices = new Uint16Array(box.getIndex()!.array);
  const bin = padded(new Uint8Array([...new Uint8Array(positions.buffer), ...new Uint8Array(indices.buffer)]), 0);
  const json = {
    asset: { version: '2.0' },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes: [{ mesh: 0, name: 'Box' }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 }, indices: 1 }] }],
    buffers: [{ byteLength: bin.length }],
    bufferViews: [
      { buffer: 0, byteOffset: 0, byteLength: positions.byteLength },
      { buffer: 0, byteOffset: positions.byteLength, byteLength: indices.byteLength }
    ],
    accessors: [
      { bufferView: 0, componentType: 5126, count: positions.length / 3, type: 'VEC3', min: [-x / 2, -y / 2, -z / 2], max: [x / 2, y / 2, z / 2] },
      { bufferView: 1, componentType: 5123, count: indices.length, type: 'SCALAR' }
    ]
  };
  const text = padded(new TextEncoder().encode(JSON.stringify(json)), 0x20);
  const out = new Uint8Array(12 + 8 + text.length + 8 + bin.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, 0x46546c67, true);
  view.setUint32(4, 2, true);
  view.setUint32(8, out.length, true);
  view.setUint32(12, text.length, true);
  view.setUint32(16, 0x4e4f534a, true);
  out.set(text, 20);
  view.setUint32(20 + text.length, bin.length, true);
  view.setUint32(24 + text.length, 0x004e4942, true);
  out.set(bin, 28 + text.length);
  return out;
}

// Lets every pending promise callback run.
export const settle = () => new Promise((resolve) => setImmediate(resolve));

// A position text moving by (x, y, z).
export const at = (x: number, y: number, z: number) => `{1,0,0,${x}}{0,1,0,${y}}{0,0,1,${z}}{0,0,0,1}`;

export const modelRecord = (fields: Partial<GdtfModelRecord>): GdtfModelRecord => ({
  name: 'Body',
  file: '',
  primitiveType: '',
  length: null,
  width: null,
  height: null,
  ...fields
});

export interface FixtureFile {
  models: GdtfModelRecord[];
  geometries?: GdtfDocumentNode[];
  listing?: string[];
}

const oneNode = (model: string): GdtfDocumentNode[] => [{ name: 'Base', model, position: at(0, 0, 0) }];

// The native side for fixture-type files by path; `overrides` replace its commands.
export function nativeFor(files: Record<string, FixtureFile>, overrides: Record<string, Handler> = {}) {
  return installShellDouble({
    commands: {
      extract_gdtf_resources: ({ path }) => ({ success: true, resources: { models: files[path as string].listing ?? [] } }),
      parse_gdtf_file: ({ path }) => {
        const { models, geometries } = files[path as string];
        const fixtureType = { name: 'Spot', models: { models }, geometries: { geometries: geometries ?? oneNode(models[0].name) } };
        return { success: true, data: JSON.stringify({ dataVersion: '1.2', fixtureType }) };
      },
      read_gdtf_file: () => fileResponse(glbBox(1, 2, 4)),
      read_primitive_model: ({ name }) => fileResponse(primitiveBytes(name as string)),
      ...overrides
    }
  });
}

