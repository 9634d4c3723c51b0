#!/usr/bin/env node
// Writes the primitive fixture-part meshes as binary 3DS files into
// resources/gdtf-primitives/. Sizes in metres, Z up, centred on the origin.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const outDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'resources', 'gdtf-primitives');

// A mesh part: vertices [x, y, z] and triangles [a, b, c], counter-clockwise seen from outside.
function box([w, d, h], [cx, cy, cz] = [0, 0, 0]) {
  const vertices = [];
  for (const z of [-h / 2, h / 2]) {
    for (const [x, y] of [[-w / 2, -d / 2], [w / 2, -d / 2], [w / 2, d / 2], [-w / 2, d / 2]]) {
      vertices.push([cx + x, cy + y, cz + z]);
    }
  }
  const quads = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]];
  return { vertices, triangles: quads.flatMap(([a, b, c, d]) => [[a, b, c], [a, c, d]]) };
}

// A cylinder along Z.
function cylinder(radius, length, [cx, cy, cz] = [0, 0, 0], segments = 32) {
  const vertices = [[cx, cy, cz - length / 2], [cx, cy, cz + length / 2]];
  for (const z of [-length / 2, length / 2]) {
    for (let i = 0; i < segments; i++) {
      const a = (2 * Math.PI * i) / segments;
      vertices.push([cx + radius * Math.cos(a), cy + radius * Math.sin(a), cz + z]);
    }
  }
  const triangles = [];
  for (let i = 0; i < segments; i++) {
    const j = (i + 1) % segments;
    const [b0, b1, t0, t1] = [2 + i, 2 + j, 2 + segments + i, 2 + segments + j];
    triangles.push([0, b1, b0], [1, t0, t1], [b0, b1, t1], [b0, t1, t0]);
  }
  return { vertices, triangles };
}

function sphere(radius, [cx, cy, cz] = [0, 0, 0], rings = 16, segments = 32) {
  const vertices = [[cx, cy, cz - radius], [cx, cy, cz + radius]];
  for (let r = 1; r < rings; r++) {
    const polar = (Math.PI * r) / rings;
    for (let i = 0; i < segments; i++) {
      const a = (2 * Math.PI * i) / segments;
      const ring = radius * Math.sin(polar);
      vertices.push([cx + ring * Math.cos(a), cy + ring * Math.sin(a), cz - radius * Math.cos(polar)]);
    }
  }
  const at = (r, i) => 2 + (r - 1) * segments + (i % segments);
  const triangles = [];
  for (let i = 0; i < segments; i++) {
    triangles.push([0, at(1, i + 1), at(1, i)], [1, at(rings - 1, i), at(rings - 1, i + 1)]);
    for (let r = 1; r < rings - 1; r++) {
      triangles.push([at(r, i), at(r, i + 1), at(r + 1, i + 1)], [at(r, i), at(r + 1, i + 1), at(r + 1, i)]);
    }
  }
  return { vertices, triangles };
}

function chunk(id, ...parts) {
  const body = Buffer.concat(parts);
  const header = Buffer.alloc(6);
  header.writeUInt16LE(id, 0);
  header.writeUInt32LE(6 + body.length, 2);
  return Buffer.concat([header, body]);
}

function u32(value) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(value);
  return b;
}

function meshObject(name, { vertices, triangles }) {
  const points = Buffer.alloc(2 + vertices.length * 12);
  points.writeUInt16LE(vertices.length, 0);
  vertices.forEach((v, i) => v.forEach((c, k) => points.writeFloatLE(c, 2 + i * 12 + k * 4)));
  const faces = Buffer.alloc(2 + triangles.length * 8);
  faces.writeUInt16LE(triangles.length, 0);
  triangles.forEach((t, i) => [...t, 0].forEach((c, k) => faces.writeUInt16LE(c, 2 + i * 8 + k * 2)));
  return chunk(0x4000, Buffer.from(name + '\0', 'latin1'), chunk(0x4100, chunk(0x4110, points), chunk(0x4120, faces)));
}

// MAIN3DS > (VERSION, EDIT3DS > (MESH_VERSION, one object per part)).
function file3ds(parts) {
  const objects = Object.entries(parts).map(([name, mesh]) => meshObject(name, mesh));
  return chunk(0x4d4d, chunk(0x0002, u32(3)), chunk(0x3d3d, chunk(0x3d3e, u32(3)), ...objects));
}

const primitives = {
  '1.0/primitivetype_base.3ds': { base: box([0.4, 0.4, 0.1]) },
  '1.0/primitivetype_yoke.3ds': {
    bridge: box([0.4, 0.08, 0.05], [0, 0, 0.175]),
    left: box([0.04, 0.08, 0.35], [-0.18, 0, 0]),
    right: box([0.04, 0.08, 0.35], [0.18, 0, 0]),
  },
  '1.0/primitivetype_head.3ds': { head: cylinder(0.12, 0.3) },
  '1.0/primitivetype_scanner.3ds': { body: box([0.16, 0.4, 0.16]), mirror: box([0.12, 0.02, 0.12], [0, 0.22, 0]) },
  '1.0/primitivetype_conventional.3ds': {
    body: cylinder(0.09, 0.45, [0, 0, 0.06]),
    barrel: cylinder(0.07, 0.12, [0, 0, -0.225]),
  },
  '1.1/primitivetype_base_1.1.3ds': { base: cylinder(0.2, 0.1) },
  '1.1/primitivetype_scanner_1.1.3ds': { body: box([0.16, 0.4, 0.16]), mirror: sphere(0.08, [0, 0.24, 0]) },
  '1.1/primitivetype_conventional_1.1.3ds': {
    body: cylinder(0.09, 0.4, [0, 0, -0.05]),
    reflector: sphere(0.11, [0, 0, 0.15]),
  },
};

for (const [name, parts] of Object.entries(primitives)) {
  const path = join(outDir, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, file3ds(parts));
  console.log(`wrote ${name}`);
}
