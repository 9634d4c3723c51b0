import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Mesh, Object3D } from 'three';
import { setTransport } from '$lib/shell';
import { notifications } from '$lib/services/notifications.svelte';
import { modelRecord, nativeFor } from '$lib/services/gdtf/native.testing';
import { memoryStorage } from '$lib/services/test-support';
import type { MVRFixture } from '../scene-model';
import type { RotationRecord, ShowDocument, Triple } from './format';
import { loadShowDocument } from './load';
import { newSceneManager, silenceConsole, stubEmptyStorage } from './show-fixture.testing';

const FILE = '/data/Maker@Spot.gdtf';

function spotShow(fixtureIds: string[]): ShowDocument {
  const transform: { position: Triple; rotation: RotationRecord; scale: Triple } = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };
  return {
    name: 'Show',
    version: '1.0',
    createdAt: '2026-01-01T00:00:00.000Z',
    modifiedAt: '2026-01-01T00:00:00.000Z',
    objects: fixtureIds.map((id) => ({ id, parentId: null, name: id, type: 'MVRFixture', ...transform, userData: {}, gdtfSpec: 'Maker@Spot.gdtf' })),
    gdtfFixtures: fixtureIds.map((id) => ({
      id: `model-${id}`,
      filePath: FILE,
      fixtureData: { manufacturer: 'Maker', name: 'Spot', modes: [{ name: 'Standard', channels: 16 }] },
      modeIndex: 0,
      mvrParentId: id,
      transform,
      attachment: { type: 'ground' }
    }))
  };
}

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  silenceConsole();
  stubEmptyStorage();
  vi.spyOn(notifications, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  setTransport(null);
  vi.restoreAllMocks();
});

const modelOf = (sceneManager: Object3D, id: string) =>
  (sceneManager.getObjectByProperty('uuid', id) as MVRFixture).children.find((child) => child.userData.isGDTFFixture);

describe('fixture types in a show load', () => {
  it.each([
    ['a model file that loads', {}, false],
    ['a model file that fails', { read_gdtf_file: () => Promise.reject('File not found in GDTF: no entry') }, true]
  ])('builds each fixture from %s', async (_, overrides, placeholder) => {
    const native = nativeFor(
      { [FILE]: { models: [modelRecord({ file: 'body', length: 0.4, width: 0.2, height: 0.3 })], listing: ['models/gltf/body.glb'] } },
      { read_settings_file: () => ({ success: true, content: null }), ...overrides }
    );
    const sceneManager = newSceneManager();
    const { notices } = await loadShowDocument(sceneManager, spotShow(['f1', 'f2']));
    expect(native.invocations('read_gdtf_file')).toHaveLength(1);
    // Each copy holds the one drawn part of the type, sharing the loaded geometry.
    const parts = ['f1', 'f2'].map((id) => {
      const model = modelOf(sceneManager, id);
      expect(model?.userData.gdtfFilePath).toBe(FILE);
      expect(model?.children.map((child) => child.type)).toEqual(['Mesh']);
      return model!.children[0] as Mesh;
    });
    expect(parts[0].geometry).toBe(parts[1].geometry);
    const expected = placeholder ? ['2 fixtures loaded with placeholder geometry — GDTF model not found'] : [];
    expect(notices.map(({ text }) => text).filter((text) => text.includes('placeholder'))).toEqual(expected);
  });

  it('tries a failing model file again at every show load', async () => {
    const native = nativeFor(
      { [FILE]: { models: [modelRecord({ file: 'body' })], listing: ['models/gltf/body.glb'] } },
      { read_settings_file: () => ({ success: true, content: null }), read_gdtf_file: () => Promise.reject('broken') }
    );
    for (let i = 0; i < 4; i += 1) await loadShowDocument(newSceneManager(), spotShow(['f1']));
    expect(native.invocations('read_gdtf_file')).toHaveLength(4);
  });
});
