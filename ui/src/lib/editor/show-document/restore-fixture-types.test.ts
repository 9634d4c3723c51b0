import { BoxGeometry, Group, Mesh } from 'three';
import { describe, expect, it } from 'vitest';
import type { GDTFFixtureLoadResult } from '$lib/services/gdtf-bridge';
import type { GDTFFixtureRecord } from './format';
import { cloneGDTFFixture } from './restore-fixture-types';

function builtType(modes: { name: string; channelCount: number }[]): GDTFFixtureLoadResult {
  const sceneObject = new Group();
  sceneObject.add(new Mesh(new BoxGeometry()));
  return { sceneObject, fixture: { dmxModes: modes }, resourcePaths: [], extractedResources: {} } as unknown as GDTFFixtureLoadResult;
}

const record = (id: string, fixtureData: GDTFFixtureRecord['fixtureData']): GDTFFixtureRecord =>
  ({ id, filePath: '/types/spot.gdtf', fixtureData, modeIndex: 1, transform: { position: [0, 0, 0], rotation: [0, 0, 0], scale: [1, 1, 1] } }) as GDTFFixtureRecord;

describe('fixture-type model copies', () => {
  it('share one record of their type’s data per naming, saved as each copy had it', () => {
    const type = builtType([{ name: 'Basic', channelCount: 8 }, { name: '', channelCount: 16 }]);
    const naming = { manufacturer: 'Maker', name: 'Spot', modes: [] };
    const [first, second, renamed] = [
      cloneGDTFFixture(type, record('a', naming)),
      cloneGDTFFixture(type, record('b', { ...naming })),
      cloneGDTFFixture(type, record('c', { manufacturer: 'Maker', name: 'Spot 2', modes: [] }))
    ];
    expect(first.userData.fixtureData).toBe(second.userData.fixtureData);
    expect(renamed.userData.fixtureData).not.toBe(first.userData.fixtureData);
    expect(JSON.stringify(second.userData)).toBe(
      JSON.stringify({
        id: 'b',
        isGDTFFixture: true,
        gdtfFilePath: '/types/spot.gdtf',
        fixtureData: { manufacturer: 'Maker', name: 'Spot', modes: [{ name: 'Basic', channels: 8 }, { name: 'Mode 2', channels: 16 }] },
        modeIndex: 1
      })
    );
    expect(renamed.userData.fixtureData.name).toBe('Spot 2');
  });

  it('a type without DMX modes keeps each record’s own data', () => {
    const type = builtType([]);
    const data = { manufacturer: 'Maker', name: 'Spot', modes: [{ name: 'Kept', channels: 4 }] };
    expect(cloneGDTFFixture(type, record('a', data)).userData.fixtureData).toBe(data);
  });
});
