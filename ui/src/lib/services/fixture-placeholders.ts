import { BoxGeometry, ConeGeometry, Mesh, MeshStandardMaterial, type BufferGeometry, type Material } from 'three';

// Every placeholder of a kind shares one geometry and material, kept while the page lives:
// flagged as shared, disposal leaves them and tinting gives a placeholder a copy of its own.
function sharedPlaceholder(geometry: BufferGeometry, material: Material): () => Mesh {
  return () => {
    const mesh = new Mesh(geometry, material);
    mesh.userData.isPlaceholder = true;
    mesh.userData.sharedGeometry = true;
    return mesh;
  };
}

const cone = sharedPlaceholder(new ConeGeometry(0.3, 0.8, 8), new MeshStandardMaterial({ color: 0x3366ff }));

// A cone pointing down, shown where a fixture type has no model.
export function createFixturePlaceholder(): Mesh {
  const mesh = cone();
  mesh.rotation.x = Math.PI;
  return mesh;
}

// A see-through red box, shown where a model file could not be loaded.
export const createModelFailurePlaceholder = sharedPlaceholder(
  new BoxGeometry(0.5, 0.5, 0.5),
  new MeshStandardMaterial({ color: 0xff0000, transparent: true, opacity: 0.4 })
);
