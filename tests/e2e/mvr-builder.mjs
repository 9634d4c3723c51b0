// Small MVR archives for the import cases: a stored ZIP with the scene description,
// fixture-type files and glTF models made here.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32, deflateRawSync } from 'node:zlib';

import { testDataDir } from './harness.mjs';

// A real fixture type of another program (tests/data/gdtf) and one of its modes.
export const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
export const BLADE_MODE = 'Mode 1 - Standard';

const u16 = (n) => Buffer.from([n & 0xff, (n >> 8) & 0xff]);
const u32 = (n) => {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(n >>> 0);
  return b;
};

// Entries stored without compression, in the order given.
export const storedZip = (entries) => zipArchive(entries);

// Entries stored, or deflated with `deflate`, in the order given.
export function zipArchive(entries, { deflate = false } = {}) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const nameBytes = Buffer.from(name, 'utf8');
    const crc = crc32(data);
    const packed = deflate ? deflateRawSync(data, { level: 9 }) : data;
    const common = Buffer.concat([u16(0), u16(deflate ? 8 : 0), u16(0), u16(0x21), u32(crc), u32(packed.length), u32(data.length), u16(nameBytes.length), u16(0)]);
    const local = Buffer.concat([u32(0x04034b50), u16(20), common, nameBytes, packed]);
    centrals.push(Buffer.concat([u32(0x02014b50), u16(20), u16(20), common, u16(0), u16(0), u16(0), u32(0), u32(offset), nameBytes]));
    locals.push(local);
    offset += local.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.concat([u32(0x06054b50), u16(0), u16(0), u16(entries.length), u16(entries.length), u32(directory.length), u32(offset), u16(0)]);
  return Buffer.concat([...locals, directory, end]);
}

// A glTF box of the given size in metres, its buffer embedded, lit by its own normals.
export function boxGltf([w, h, d], [r, g, b]) {
  const faces = [
    [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
    [[-1, 0, 0], [0, 1, 0], [0, 0, -1]],
    [[0, 1, 0], [0, 0, 1], [1, 0, 0]],
    [[0, -1, 0], [0, 0, -1], [1, 0, 0]],
    [[0, 0, 1], [1, 0, 0], [0, 1, 0]],
    [[0, 0, -1], [-1, 0, 0], [0, 1, 0]]
  ];
  const half = [w / 2, h / 2, d / 2];
  const positions = [];
  const normals = [];
  const indices = [];
  faces.forEach(([n, a, b2], face) => {
    for (const [sa, sb] of [[-1, -1], [1, -1], [1, 1], [-1, 1]]) {
      positions.push(...[0, 1, 2].map((i) => (n[i] + sa * a[i] + sb * b2[i]) * half[i]));
      normals.push(...n);
    }
    const base = face * 4;
    indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
  });
  const positionBytes = Buffer.from(new Float32Array(positions).buffer);
  const normalBytes = Buffer.from(new Float32Array(normals).buffer);
  const indexBytes = Buffer.from(new Uint16Array(indices).buffer);
  const buffer = Buffer.concat([positionBytes, normalBytes, indexBytes]);
  const gltf = {
    asset: { version: '2.0' },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes: [{ mesh: 0 }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0, NORMAL: 1 }, indices: 2, material: 0 }] }],
    materials: [{ pbrMetallicRoughness: { baseColorFactor: [r, g, b, 1], metallicFactor: 0, roughnessFactor: 0.8 } }],
    buffers: [{ byteLength: buffer.length, uri: `data:application/octet-stream;base64,${buffer.toString('base64')}` }],
    bufferViews: [
      { buffer: 0, byteOffset: 0, byteLength: positionBytes.length },
      { buffer: 0, byteOffset: positionBytes.length, byteLength: normalBytes.length },
      { buffer: 0, byteOffset: positionBytes.length + normalBytes.length, byteLength: indexBytes.length }
    ],
    accessors: [
      { bufferView: 0, componentType: 5126, count: 24, type: 'VEC3', min: half.map((v) => -v), max: half },
      { bufferView: 1, componentType: 5126, count: 24, type: 'VEC3' },
      { bufferView: 2, componentType: 5123, count: 36, type: 'SCALAR' }
    ]
  };
  return Buffer.from(JSON.stringify(gltf));
}

const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const at = (x, y, z) => `{1,0,0}{0,1,0}{0,0,1}{${x},${y},${z}}`;

// One layer: a row of fixtures of one type on a truss, and a riser on the floor (millimetres, Z up);
// `more` is further objects of the layer, as XML.
export function sceneDescription({ spec, mode, fixtures, more = '' }) {
  const fixtureXml = Array.from({ length: fixtures }, (_, i) => `
          <Fixture name="Blade ${i + 1}" uuid="${uuid(100 + i)}">
            <Matrix>${at(-2000 + i * 1000, 0, 3000)}</Matrix>
            <GDTFSpec>${spec}</GDTFSpec>
            <GDTFMode>${mode}</GDTFMode>
            <FixtureID>${101 + i}</FixtureID>
            <Addresses><Address break="0">${1 + i * 40}</Address></Addresses>
          </Fixture>`).join('');
  return `<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<GeneralSceneDescription verMajor="1" verMinor="6">
  <Scene>
    <Layers>
      <Layer name="Stage" uuid="${uuid(1)}">
        <ChildList>${fixtureXml}
          <Truss name="Front Truss" uuid="${uuid(2)}">
            <Matrix>${at(0, 0, 3300)}</Matrix>
            <Geometries><Geometry3D fileName="models/truss.gltf"/></Geometries>
          </Truss>
          <SceneObject name="Riser" uuid="${uuid(3)}">
            <Matrix>${at(0, -1000, 200)}</Matrix>
            <Geometries><Geometry3D fileName="models\\riser.gltf"/></Geometries>
          </SceneObject>${more}
        </ChildList>
      </Layer>
    </Layers>
  </Scene>
</GeneralSceneDescription>
`;
}

// An arena rig: rows of trusses, each carrying an even share of the fixtures, the fixture
// types taken in turn; fixtures in `layers` layers, trusses in a layer of their own. The
// rig stands in front of the editor's first camera (millimetres, Z up).
export function arenaDescription({ types, fixtures, trusses, layers = 5, trussModel = 'models/truss.gltf' }) {
  const columns = 5;
  const trussLength = 8000;
  const trussAt = (t) => [((t % columns) - 2) * (trussLength + 500), 20000 + Math.floor(t / columns) * 2000, 3500];
  const fixturesOf = (layer) => {
    const xml = [];
    for (let i = layer; i < fixtures; i += layers) {
      const truss = i % trusses;
      const slot = Math.floor(i / trusses);
      const perTruss = Math.ceil(fixtures / trusses);
      const [x, y, z] = trussAt(truss);
      const { spec, mode } = types[i % types.length];
      xml.push(`
          <Fixture name="Fixture ${i + 1}" uuid="${uuid(100000 + i)}">
            <Matrix>${at(x - trussLength / 2 + ((slot + 0.5) * trussLength) / perTruss, y, z - 300)}</Matrix>
            <GDTFSpec>${spec}</GDTFSpec>
            <GDTFMode>${mode}</GDTFMode>
            <FixtureID>${i + 1}</FixtureID>
            <Addresses><Address break="0">${1 + (i % 16) * 32 + 512 * Math.floor(i / 16)}</Address></Addresses>
          </Fixture>`);
    }
    return xml.join('');
  };
  const layerXml = Array.from({ length: layers }, (_, layer) => `
      <Layer name="Rig ${layer + 1}" uuid="${uuid(10 + layer)}">
        <ChildList>${fixturesOf(layer)}
        </ChildList>
      </Layer>`).join('');
  const trussXml = Array.from({ length: trusses }, (_, t) => `
          <Truss name="Truss ${t + 1}" uuid="${uuid(50000 + t)}">
            <Matrix>${at(...trussAt(t))}</Matrix>
            <Geometries><Geometry3D fileName="${trussModel}"/></Geometries>
          </Truss>`).join('');
  return `<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<GeneralSceneDescription verMajor="1" verMinor="6">
  <Scene>
    <Layers>${layerXml}
      <Layer name="Trusses" uuid="${uuid(2)}">
        <ChildList>${trussXml}
        </ChildList>
      </Layer>
    </Layers>
  </Scene>
</GeneralSceneDescription>
`;
}

// An archive of the rig of sceneDescription with `fixtures` Blades, the Blade's fixture type and
// then the `more` entries.
export function bladeRig(fixtures, more = []) {
  return storedZip([
    { name: 'GeneralSceneDescription.xml', data: Buffer.from(sceneDescription({ spec: BLADE, mode: BLADE_MODE, fixtures })) },
    { name: BLADE, data: readFileSync(join(testDataDir, 'gdtf', BLADE)) },
    ...more
  ]);
}
