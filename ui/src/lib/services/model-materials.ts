import { Color, Material, MeshBasicMaterial, MeshStandardMaterial, type Mesh, type Object3D, type Texture } from 'three';

const DEFAULT_COLOR = 0xcccccc;

const defaultMaterial = () => new MeshStandardMaterial({ color: DEFAULT_COLOR, metalness: 0.2, roughness: 0.8 });

interface LoadedMaterial extends Material {
  color?: Color;
  map?: Texture | null;
  emissive?: Color;
}

function convert(material: Material | undefined | null): Material {
  if (!material) return defaultMaterial();
  if (material instanceof MeshStandardMaterial || material instanceof MeshBasicMaterial) return material;
  const source = material as LoadedMaterial;
  const converted = new MeshStandardMaterial({
    color: source.color ?? DEFAULT_COLOR,
    map: source.map ?? null,
    transparent: source.transparent,
    opacity: source.opacity,
    side: source.side,
    vertexColors: source.vertexColors,
    metalness: 0.2,
    roughness: 0.8
  });
  if (source.emissive) converted.emissive.copy(source.emissive);
  if (source.name) converted.name = source.name;
  return converted;
}

// Gives every mesh of a loaded model standard or basic materials the editor can tint.
export function normalizeModelMaterials(object: Object3D): void {
  object.traverse((node) => {
    const mesh = node as Mesh;
    if (!mesh.isMesh) return;
    const { material } = mesh;
    if (Array.isArray(material)) mesh.material = material.length === 0 ? defaultMaterial() : material.map(convert);
    else mesh.material = convert(material);
  });
}
