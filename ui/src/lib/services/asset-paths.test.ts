import { afterEach, describe, expect, it, vi } from 'vitest';
import { resolveAssetPath } from './asset-paths';

afterEach(() => vi.unstubAllGlobals());

const withDataDirectory = (dataDirectory: string) =>
  vi.stubGlobal('localStorage', { getItem: () => JSON.stringify({ dataDirectory }) });

describe('model file paths', () => {
  it('resolves a plain file name inside 3d files', () => {
    withDataDirectory('/home/u/plans');
    expect(resolveAssetPath('riser_1700000000000.glb')).toBe('/home/u/plans/KALVERIN_data/3d files/riser_1700000000000.glb');
  });

  it.each(['../secret.glb', '/etc/passwd', 'models/riser.glb', 'a\\b.glb', '..', '.', ''])('refuses %j', (name) => {
    withDataDirectory('/home/u/plans');
    expect(() => resolveAssetPath(name)).toThrow(`Not a model file name inside 3d files: ${name}`);
  });

  it('needs a data directory', () => {
    withDataDirectory('');
    expect(() => resolveAssetPath('riser.glb')).toThrow('Data directory not configured');
  });
});
