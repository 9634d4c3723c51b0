import { BoxGeometry, Group, Mesh, MeshStandardMaterial } from 'three';

// A box-lattice truss model: four chord tubes `length` long along Z around a square
// cross-section `width` wide, centred on (cx, cy, cz).
export function latticeModel(length: number, width: number, centre: [number, number, number] = [0, 0, 0]): Group {
  const model = new Group();
  const tube = 0.03;
  for (const [dx, dy] of [[1, 1], [1, -1], [-1, -1], [-1, 1]]) {
    const chord = new Mesh(new BoxGeometry(tube, tube, length), new MeshStandardMaterial());
    chord.position.set(centre[0] + (dx * width) / 2, centre[1] + (dy * width) / 2, centre[2]);
    model.add(chord);
  }
  return model;
}

// A solid block of the given size, centred on the origin.
export function blockModel(x: number, y: number, z: number): Mesh {
  return new Mesh(new BoxGeometry(x, y, z), new MeshStandardMaterial());
}
