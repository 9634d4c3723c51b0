import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { importModelFile } from './import-model';

const picked = vi.hoisted(() => ({ import3DModelFile: vi.fn() }));
vi.mock('$lib/services/import-3d-model', () => picked);
const placement = vi.hoisted(() => ({ placeSceneObjectGeometry: vi.fn() }));
vi.mock('./object-placement', () => placement);

let toasts: string[];

beforeEach(() => {
  toasts = [];
  placement.placeSceneObjectGeometry.mockReset();
  for (const variant of ['info', 'error'] as const) {
    vi.spyOn(notifications, variant).mockImplementation((message) => void toasts.push(`${variant}: ${message}`));
  }
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => vi.restoreAllMocks());

describe('importing a model from the library', () => {
  const place = vi.fn();

  it('places nothing and says nothing when the dialog is cancelled', async () => {
    picked.import3DModelFile.mockResolvedValue(null);
    await importModelFile(null, place);
    expect([placement.placeSceneObjectGeometry.mock.calls, toasts]).toEqual([[], []]);
  });

  it.each([
    ['glb', []],
    ['dae', ['info: 3D import — textures were ignored']]
  ])('places a %s model as a scene object', async (format, expected) => {
    picked.import3DModelFile.mockResolvedValue({ relativePath: `stage_1.${format}`, format });
    await importModelFile(null, place);
    expect(placement.placeSceneObjectGeometry).toHaveBeenCalledWith(
      { kind: 'import', relativePath: `stage_1.${format}`, format },
      null,
      place
    );
    expect(toasts).toEqual(expected);
  });

  it('reports a failed copy', async () => {
    picked.import3DModelFile.mockRejectedValue(new Error('Asset copy failed'));
    await importModelFile(null, place);
    expect(toasts).toEqual(['error: Import failed: Asset copy failed']);
    expect(vi.mocked(console.error).mock.calls[0][0]).toBe('[LibraryDrawer] import failed:');
  });
});
