import { Vector2 } from 'three';

// A client point in normalised device coordinates of the element's bounding rectangle.
export function toDeviceCoordinates(element: Element, clientX: number, clientY: number, target = new Vector2()): Vector2 {
  const rect = element.getBoundingClientRect();
  return target.set(((clientX - rect.left) / rect.width) * 2 - 1, -((clientY - rect.top) / rect.height) * 2 + 1);
}
