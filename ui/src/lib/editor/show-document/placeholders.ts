import { BoxGeometry, CylinderGeometry, Mesh, MeshStandardMaterial, PlaneGeometry, TorusGeometry, type Object3D } from 'three';
import { createFixturePlaceholder } from '$lib/services/fixture-placeholders';

const DEFAULT_SUPPORT_HEIGHT = 2;

// A pole of the support's own height with a flat ring halfway up.
function supportPlaceholder(height: number): Mesh[] {
  const material = new MeshStandardMaterial({ color: 0x666666 });
  const pole = new Mesh(new CylinderGeometry(0.05, 0.05, height, 8), material);
  const ring = new Mesh(new TorusGeometry(0.2, 0.05, 8, 16), material);
  ring.position.y = height / 2;
  ring.rotation.x = Math.PI / 2;
  return [pole, ring];
}

function videoScreenPlaceholder(): Mesh[] {
  const screen = new Mesh(
    new PlaneGeometry(4, 2.25),
    new MeshStandardMaterial({ color: 0x111111, emissive: 0x333333 })
  );
  const frame = new Mesh(new BoxGeometry(4.2, 2.45, 0.1), new MeshStandardMaterial({ color: 0x222222 }));
  frame.position.z = -0.05;
  return [screen, frame];
}

function projectorPlaceholder(): Mesh[] {
  const body = new Mesh(new BoxGeometry(0.4, 0.3, 0.5), new MeshStandardMaterial({ color: 0x333333 }));
  const lensMaterial = new MeshStandardMaterial({ color: 0x111111, metalness: 0.8, roughness: 0.2 });
  const lens = new Mesh(new CylinderGeometry(0.12, 0.1, 0.15, 16), lensMaterial);
  lens.rotation.x = Math.PI / 2;
  lens.position.z = -0.32;
  return [body, lens];
}

// The stand-in geometry of a device kind, built once the object's own fields are in place.
export function addKindPlaceholder(object: Object3D): void {
  const meshes =
    object.type === 'MVRSupport'
      ? supportPlaceholder((object as Object3D & { chainLength?: number }).chainLength || DEFAULT_SUPPORT_HEIGHT)
      : object.type === 'MVRVideoScreen'
        ? videoScreenPlaceholder()
        : object.type === 'MVRProjector'
          ? projectorPlaceholder()
          : object.type === 'MVRFixture'
            ? [createFixturePlaceholder()]
            : [];
  for (const mesh of meshes) object.add(mesh);
}
