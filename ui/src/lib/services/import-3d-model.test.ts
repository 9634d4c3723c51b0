import { afterEach, describe, expect, it, vi } from 'vitest';
import { setTransport, type ShellMessage } from '$lib/shell';
import { import3DModelFile } from './import-3d-model';

const DATA = '/home/u/plans';

function nativeSide(picked: unknown, copy: unknown, dataDirectory = DATA) {
  vi.stubGlobal('localStorage', { getItem: () => JSON.stringify({ dataDirectory }) });
  const messages: ShellMessage[] = [];
  setTransport(async (message) => {
    messages.push(message);
    return message.kind === 'plugin' ? picked : copy;
  });
  return messages;
}

afterEach(() => {
  setTransport(null);
  vi.unstubAllGlobals();
});

describe('importing a model file', () => {
  it('copies the picked file into 3d files and names it with its format', async () => {
    const messages = nativeSide('/home/u/Downloads/Riser.STL', { success: true, relative_path: 'Riser_1700000000000.STL' });
    expect(await import3DModelFile()).toEqual({ relativePath: 'Riser_1700000000000.STL', format: 'stl' });
    expect(messages).toEqual([
      {
        kind: 'plugin',
        op: 'dialog.open',
        args: {
          multiple: false,
          directory: false,
          filters: [{ name: '3D Models', extensions: ['gltf', 'glb', 'obj', 'fbx', 'stl', 'ply', '3ds', 'dae'] }]
        }
      },
      { kind: 'invoke', cmd: 'copy_3d_asset', args: { sourcePath: '/home/u/Downloads/Riser.STL', dataDir: DATA } }
    ]);
  });

  it.each([null, ['/a.glb', '/b.glb']])('answers null when the dialog gives %j', async (picked) => {
    const messages = nativeSide(picked, undefined);
    expect(await import3DModelFile()).toBeNull();
    expect(messages.map((message) => message.kind)).toEqual(['plugin']);
  });

  it.each([
    ['no data folder', '/a.glb', {}, '', 'Data directory not configured — open Settings first.'],
    ['no extension', '/home/u/model', {}, DATA, 'Unsupported file extension: /home/u/model'],
    ['another extension', '/home/u/model.max', {}, DATA, 'Unsupported file extension: /home/u/model.max'],
    ['a failed copy', '/a.glb', { success: false, error: 'Failed to copy asset: denied' }, DATA, 'Failed to copy asset: denied'],
    ['a failed copy without a text', '/a.glb', { success: false }, DATA, 'Asset copy failed']
  ])('fails on %s', async (_, picked, copy, dataDirectory, message) => {
    nativeSide(picked, copy, dataDirectory);
    await expect(import3DModelFile()).rejects.toThrow(message);
  });
});
