import { Box3, Vector3, type Object3D } from 'three';

export interface ModelDimensions {
  length?: number | null;
  width?: number | null;
  height?: number | null;
}

// Largest side, in metres, of a model that has no dimensions of its own.
export const DEFAULT_ENVELOPE_M = 0.3;
const MIN_SIZE = 0.0001;

// Stretches the measured box to length × height × width along X, Y and Z; an axis too
// thin to measure takes the mean of the other ratios.
export function computeFitScale(size: Vector3, record: ModelDimensions): Vector3 | null {
  const wanted = [record.length, record.height, record.width].map(Number);
  const measured = size.toArray();
  const ratios = measured.map((side, axis) => (side > MIN_SIZE ? wanted[axis] / side : null));
  const known = ratios.filter((ratio): ratio is number => ratio !== null);
  if (known.length === 0) return null;
  const mean = known.reduce((sum, ratio) => sum + ratio, 0) / known.length;
  return new Vector3(...ratios.map((ratio) => ratio ?? mean));
}

export function computeDefaultScale(size: Vector3): Vector3 | null {
  const largest = Math.max(size.x, size.y, size.z);
  if (largest < MIN_SIZE) return null;
  const factor = DEFAULT_ENVELOPE_M / largest;
  return new Vector3(factor, factor, factor);
}

const hasAllDimensions = (record: ModelDimensions) =>
  [record.length, record.width, record.height].every((value) => typeof value === 'number' && value !== 0);

// Scales the wrapper so its content fits the record's box, or the default envelope.
export function applyModelDimensions(wrapper: Object3D, record: ModelDimensions): void {
  wrapper.updateMatrixWorld(true);
  const size = new Box3().setFromObject(wrapper).getSize(new Vector3());
  const scale = hasAllDimensions(record) ? computeFitScale(size, record) : computeDefaultScale(size);
  if (scale) wrapper.scale.copy(scale);
}
