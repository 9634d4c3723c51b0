// Where a fixture dropped on the 3D view lands: the truss under the pointer, else the floor.
import { Object3D, PerspectiveCamera, Plane, Raycaster, Vector2, Vector3, type Camera } from 'three';

export interface DropTarget {
  position: Vector3;
  parentTruss: Object3D | null;
  attachmentType: 'truss' | 'ground';
}

export interface CanvasRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

const FLOOR = new Plane(new Vector3(0, 1, 0), 0);
const FALLBACK_DISTANCE = 5;

export const isTruss = (object: Object3D) => object.type === 'MVRTruss' || object.userData.isTruss === true;

export function fallbackCamera(aspect: number): PerspectiveCamera {
  const camera = new PerspectiveCamera(75, aspect, 0.1, 1000);
  camera.position.set(0, 5, 10);
  camera.lookAt(0, 5, 0);
  camera.updateMatrixWorld();
  return camera;
}

function nearestTruss(object: Object3D | null): Object3D | null {
  for (let node = object; node; node = node.parent) if (isTruss(node)) return node;
  return null;
}

function trussHit(raycaster: Raycaster, scene: Object3D): DropTarget | null {
  const trusses: Object3D[] = [];
  scene.traverse((node) => {
    if (isTruss(node)) trusses.push(node);
  });
  if (trusses.length === 0) return null;
  scene.updateMatrixWorld();
  const hit = raycaster.intersectObjects(trusses, true)[0];
  const truss = hit ? nearestTruss(hit.object) : null;
  if (!hit || !truss) return null;
  return { position: truss.worldToLocal(hit.point.clone()), parentTruss: truss, attachmentType: 'truss' };
}

// On the floor, which is at height 0 exactly, whatever rounding the ray's hit carries.
function floorPoint(raycaster: Raycaster): Vector3 {
  const { ray } = raycaster;
  const point = ray.intersectPlane(FLOOR, new Vector3()) ?? new Vector3();
  if (![point.x, point.y, point.z].every(Number.isFinite)) ray.at(FALLBACK_DISTANCE, point);
  point.y = 0;
  return point;
}

export function computeDropTarget(
  clientX: number,
  clientY: number,
  rect: CanvasRect,
  scene: Object3D,
  camera: Camera | null | undefined
): DropTarget {
  const pointer = new Vector2(((clientX - rect.left) / rect.width) * 2 - 1, -((clientY - rect.top) / rect.height) * 2 + 1);
  const raycaster = new Raycaster();
  raycaster.setFromCamera(pointer, camera ?? fallbackCamera(rect.width / rect.height));
  return trussHit(raycaster, scene) ?? { position: floorPoint(raycaster), parentTruss: null, attachmentType: 'ground' };
}
