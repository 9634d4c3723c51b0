import { describe, expect, it } from 'vitest';
import { getDataLayout } from './data-layout';

describe('getDataLayout', () => {
  it('joins every folder under KALVERIN_data exactly as written', () => {
    expect(getDataLayout('/home/u/plans')).toEqual({
      root: '/home/u/plans',
      kalverinData: '/home/u/plans/KALVERIN_data',
      fixtureLibrary: '/home/u/plans/KALVERIN_data/fixture library',
      customFixtures: '/home/u/plans/KALVERIN_data/fixture library/custom fixtures',
      gdtfFiles: '/home/u/plans/KALVERIN_data/fixture library/gdtf-files',
      files3d: '/home/u/plans/KALVERIN_data/3d files',
      settings: '/home/u/plans/KALVERIN_data/settings',
      shows: '/home/u/plans/KALVERIN_data/shows',
      showsMVR: '/home/u/plans/KALVERIN_data/shows/MVR',
      showsJSON: '/home/u/plans/KALVERIN_data/shows/json',
      exports: '/home/u/plans/KALVERIN_data/exports',
      sceneLibrary: '/home/u/plans/KALVERIN_data/scene library'
    });
  });

  it('does not normalise a trailing slash', () => {
    const layout = getDataLayout('/home/u/plans/');
    const { root, ...paths } = layout;
    expect(root).toBe('/home/u/plans/');
    for (const path of Object.values(paths)) expect(path.startsWith('/home/u/plans//KALVERIN_data')).toBe(true);
  });
});
