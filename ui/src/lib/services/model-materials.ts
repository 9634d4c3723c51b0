// Every mesh of a loaded model gets materials that the editor's lighting and render modes handle.
import { Color, Material, MeshBasicMaterial, MeshStandardMaterial, type Mesh, type Object3D } from 'three';

const DEFAULT_COLOR = 0xcccccc;

const defaultMaterial = () => new MeshStandardMaterial({ color: DEFAULT_COLOR, metalness: 0.2, roughness: 0.8 });

type ForeignMaterial = Material & {
  color?: Color;
  map?: MeshStandardMaterial['map'];
  emissive?: Color;
};

function convertMaterial(source: ForeignMaterial): MeshStandardMaterial {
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
  source.dispose();
  return converted;
}

export function normalizeModelMaterials(object: Object3D): void {
  // A material shared by several meshes stays shared after conversion.
  const converted = new Map<Material, Material>();
  const normalized = (material: Material | undefined): Material => {
    if (!material) return defaultMaterial();
    if (material instanceof MeshStandardMaterial || material instanceof MeshBasicMaterial) return material;
    if (!converted.has(material)) converted.set(material, convertMaterial(material));
    return converted.get(material)!;
  };
  object.traverse((node) => {
    const mesh = node as Mesh;
    if (!mesh.isMesh) return;
    const { material } = mesh as { material: Material | (Material | undefined)[] | undefined };
    if (Array.isArray(material)) {
      mesh.material = material.length === 0 ? defaultMaterial() : material.map(normalized);
    } else {
      mesh.material = normalized(material);
    }
  });
}
