// Bytes between the page and the shell cross as bytes, in both directions: model members
// of real fixture types, files written and read back, and the mesh cache; long texts whole.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { appTest, shellCall, testDataDir } from './harness.mjs';
import { zipArchive } from './mvr-builder.mjs';

const TYPE_FILE = join(testDataDir, 'gdtf', 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf');
const FILE_RESPONSE = { success: true, data: { $bytes: true }, error: null };

const sumOf = (bytes) => bytes.reduce((sum, byte) => (sum + byte) >>> 0, 0);

appTest('archive members, files and cached meshes cross as bytes', async (app) => {
  // A model member of a real fixture type: its text only marks where its bytes go.
  const head = await shellCall(app, 'invoke', 'read_gdtf_file', { gdtfPath: TYPE_FILE, filePath: 'models/gltf/head.glb' });
  assert.deepEqual(head.value, FILE_RESPONSE);
  assert.equal(head.bytes.length, 9608);
  assert.equal(Buffer.from(head.bytes.head.slice(0, 4)).toString(), 'glTF');

  // A 41 KB archive holding 40 MB of zeros is refused before it is decoded; 2 MB of zeros in it read whole.
  const zeros = join(app.home, 'zeros.gdtf');
  writeFileSync(zeros, zipArchive([{ name: 'models/zeros.glb', data: Buffer.alloc(40 << 20) }], { deflate: true }));
  const big = await shellCall(app, 'invoke', 'read_gdtf_file', { gdtfPath: zeros, filePath: 'models/zeros.glb' });
  assert.equal(big.error, "Failed to read file from GDTF: the archive's members decode to more than 100 times its size");
  writeFileSync(zeros, zipArchive([{ name: 'models/zeros.glb', data: Buffer.alloc(2 << 20) }], { deflate: true }));
  const small = await shellCall(app, 'invoke', 'read_gdtf_file', { gdtfPath: zeros, filePath: 'models/zeros.glb' });
  assert.deepEqual(small.bytes, { length: 2 << 20, head: [0, 0, 0, 0, 0, 0, 0, 0], sum: 0 });

  // A file written from the page and read back, every byte value included.
  const values = Array.from({ length: 256 }, (_, i) => 255 - i);
  const file = join(app.home, 'exports', 'plot.bin');
  mkdirSync(join(app.home, 'exports'));
  assert.deepEqual(await shellCall(app, 'plugin', 'fs.write_file', { path: file, data: { $bytes: true } }, values), { value: null });
  assert.deepEqual([...readFileSync(file)], values);
  const read = await shellCall(app, 'plugin', 'fs.read_file', { path: file });
  assert.deepEqual(read.bytes, { length: 256, head: values.slice(0, 8), sum: sumOf(values) });

  // A cached mesh written and read back while its source keeps its time and size.
  const dataDir = join(app.home, 'lighting');
  const source = join(app.home, 'truss.glb');
  writeFileSync(source, 'model');
  const key = { dataDir, sourcePath: source, cacheKey: 'truss|lod0' };
  assert.deepEqual(
    await shellCall(app, 'invoke', 'write_cached_mesh', { ...key, data: { $bytes: true } }, { length: 3 << 20, fill: 7 }),
    { value: { success: true } }
  );
  const cached = await shellCall(app, 'invoke', 'read_cached_mesh', key);
  assert.deepEqual(cached.value, { hit: true, data: { $bytes: true } });
  assert.deepEqual(cached.bytes, { length: 3 << 20, head: [7, 7, 7, 7, 7, 7, 7, 7], sum: 7 * (3 << 20) });

  // A text of several hundred kilobytes, characters of one to four bytes across every boundary
  // where the page may take it in parts, arrives whole.
  const long = join(app.home, 'exports', 'long.txt');
  const text = 'a\u00e9\u20ac\u{1f3ad}'.repeat(100000);
  writeFileSync(long, text);
  assert.ok((await shellCall(app, 'plugin', 'fs.read_text_file', { path: long })).value === text);

  // Refusals stay what they were.
  assert.deepEqual(await shellCall(app, 'invoke', 'read_gdtf_file', { gdtfPath: TYPE_FILE, filePath: 'models/gltf/Head.glb' }), {
    error: 'File not found in GDTF: No such file'
  });
  assert.deepEqual(await shellCall(app, 'plugin', 'fs.write_file', { path: '/etc/kalverin.bin', data: { $bytes: true } }, [1]), {
    error: 'Path not allowed: /etc/kalverin.bin'
  });
});
