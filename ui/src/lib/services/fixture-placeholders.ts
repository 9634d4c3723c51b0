import { BoxGeometry, ConeGeometry, Mesh, MeshStandardMaterial } from 'three';

// A cone pointing down, shown where a fixture type has no model.
export function createFixturePlaceholder(): Mesh {
  const mesh = new Mesh(new ConeGeometry(0.3, 0.8, 8), new MeshStandardMaterial({ color: 0x3366ff }));
  mesh.rotation.x = Math.PI;
  mesh.userData.isPlaceholder = true;
  return mesh;
}

// A see-through red box, shown where a model file could not be loaded.
export function createModelFailurePlaceholder(): Mesh {
  const material = new MeshStandardMaterial({ color: 0xff0000, transparent: true, opacity: 0.4 });
  const mesh = new Mesh(new BoxGeometry(0.5, 0.5, 0.5), material);
  mesh.userData.isPlaceholder = true;
  return mesh;
}
