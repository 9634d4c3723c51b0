import { BufferGeometry, Group, Line, LineBasicMaterial, Vector3 } from 'three';

// A ruler's drawing between two points; ticks and labels come with the ruler tool.
export function buildRuler(
  start: Vector3,
  end: Vector3,
  _plane: string,
  _tickSpacing: number,
  _minorTickSpacing: number,
  _labelOffset: number
): Group {
  const group = new Group();
  if (start.distanceTo(end) < 0.0001) return group;
  const axis = new Line(new BufferGeometry().setFromPoints([start, end]), new LineBasicMaterial({ color: 0xffd700 }));
  axis.name = 'RulerAxis';
  group.add(axis);
  return group;
}
