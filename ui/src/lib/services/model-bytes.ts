import { Group, type Object3D } from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { TDSLoader } from 'three/examples/jsm/loaders/TDSLoader.js';
import { installTextureRewrite } from './external-textures';

installTextureRewrite();

export const gltfLoader = new GLTFLoader();
export const tdsLoader = new TDSLoader();

// The object itself when it is a group, else a new group holding it.
export function asGroup(object: Object3D): Group {
  if ((object as Group).isGroup) return object as Group;
  const group = new Group();
  group.add(object);
  return group;
}

// The bytes' own buffer when they fill it, else a copy of their part.
function toArrayBuffer(bytes: Uint8Array): ArrayBuffer {
  if (bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength) return bytes.buffer as ArrayBuffer;
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}

// A model file's bytes as a group: 3DS (turned from Z up to Y up) or glTF/GLB.
export async function loadGroupFromBytes(bytes: Uint8Array, fileName: string): Promise<Group> {
  const name = fileName.toLowerCase();
  if (name.endsWith('.3ds')) {
    const group = asGroup(tdsLoader.parse(toArrayBuffer(bytes), ''));
    group.rotation.x = -Math.PI / 2;
    return group;
  }
  if (name.endsWith('.glb') || name.endsWith('.gltf')) {
    return asGroup((await gltfLoader.parseAsync(toArrayBuffer(bytes), '')).scene);
  }
  throw new Error(`Unsupported format: ${fileName}`);
}
