// Reads a model file through the local-file scheme with the three.js loader of its format.
import { Mesh, MeshStandardMaterial, type BufferGeometry, type Object3D } from 'three';
import { localFileUrl } from '$lib/shell';
import { installTextureRewrite } from './external-textures';
import { gltfLoader, tdsLoader } from './model-bytes';

type FormatLoader = (url: string) => Promise<Object3D>;

const greyMesh = (geometry: BufferGeometry) => new Mesh(geometry, new MeshStandardMaterial({ color: 0xcccccc }));

const gltfScene: FormatLoader = async (url) => (await gltfLoader.loadAsync(url)).scene;

const LOADERS: Readonly<Record<string, FormatLoader>> = {
  gltf: gltfScene,
  glb: gltfScene,
  async obj(url) {
    const { OBJLoader } = await import('three/examples/jsm/loaders/OBJLoader.js');
    return new OBJLoader().loadAsync(url);
  },
  async fbx(url) {
    const { FBXLoader } = await import('three/examples/jsm/loaders/FBXLoader.js');
    return new FBXLoader().loadAsync(url);
  },
  async stl(url) {
    const { STLLoader } = await import('three/examples/jsm/loaders/STLLoader.js');
    return greyMesh(await new STLLoader().loadAsync(url));
  },
  async ply(url) {
    const { PLYLoader } = await import('three/examples/jsm/loaders/PLYLoader.js');
    const geometry = await new PLYLoader().loadAsync(url);
    geometry.computeVertexNormals();
    return greyMesh(geometry);
  },
  async '3ds'(url) {
    const group = await tdsLoader.loadAsync(url);
    group.rotation.x = -Math.PI / 2;
    return group;
  },
  async dae(url) {
    // The COLLADA loader reads TGA textures with its own TGA loader.
    const { ColladaLoader } = await import('three/examples/jsm/loaders/ColladaLoader.js');
    const collada = await new ColladaLoader().loadAsync(url);
    if (!collada) throw new Error('Not a COLLADA document');
    return collada.scene;
  }
};

export async function loadModelFile(path: string, format: string): Promise<Object3D> {
  const loader = Object.hasOwn(LOADERS, format) ? LOADERS[format] : undefined;
  if (!loader) throw new Error(`Unsupported model format: ${format}`);
  installTextureRewrite();
  return loader(localFileUrl(path));
}
