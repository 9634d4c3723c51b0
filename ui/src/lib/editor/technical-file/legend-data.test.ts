import { describe, expect, it } from 'vitest';
import { MVRClass, MVRLayer } from '../scene-model';
import { tableScene } from '../table/table.testing';
import { makeFixture } from '../testing/fixtures';
import { collectLegendData, powerTotal, wattsText } from './legend-data';

function showWithRig() {
  const { manager } = tableScene();
  const front = manager.layerManager.createLayer('Front', '#123456');
  const back = manager.layerManager.createLayer('Back');
  delete back.userData.layerColor;
  back.visible = false;
  const washClass = new MVRClass('Washes');
  manager.add(washClass);
  const spots = Array.from({ length: 4 }, (_, i) =>
    Object.assign(makeFixture({ spec: ' Maker@Spot.gdtf ', at: [2, 10 + i * 20] }), {
      shortName: i === 1 ? ' SPT ' : '',
      fixturePhysical: i === 0 ? null : { power: 500, powerFactor: null, weight: null }
    })
  );
  front.add(...spots);
  back.add(makeFixture({ spec: 'library/Wash Spot.gdtf', at: [1, 300] }), makeFixture({ at: [1, 12] }));
  return { manager, washClass };
}

describe('legend data', () => {
  it('lists layers and classes in order, uncoloured ones from the palette by index', () => {
    const { manager, washClass } = showWithRig();
    washClass.userData.classColor = '#abcdef';
    manager.add(new MVRClass('Spots'));
    const data = collectLegendData(manager);
    expect(data.layers).toEqual([
      { name: 'Front', color: '#123456' },
      { name: 'Back', color: '#f74f4f' }
    ]);
    expect(data.classes).toEqual([
      { name: 'Washes', color: '#abcdef' },
      { name: 'Spots', color: '#f74f4f' }
    ]);
  });

  it('groups fixtures of hidden layers too by trimmed spec, names and sorts the types', () => {
    const { manager } = showWithRig();
    manager.settings.setFixtureTypeColor('Maker@Spot.gdtf', '#ff0000');
    manager.settings.addFixtureTypeThumbnail('Maker@Spot.gdtf', 'data:image/png;base64,AA==');
    const types = collectLegendData(manager).fixtureTypes;
    expect(types).toEqual([
      { gdtfSpec: 'Maker@Spot.gdtf', typeName: 'SPT', count: 4, power: 500, color: '#ff0000', thumbnails: ['data:image/png;base64,AA=='] },
      { gdtfSpec: 'Unknown', typeName: 'Unknown', count: 1, power: null, color: '', thumbnails: [] },
      { gdtfSpec: 'library/Wash Spot.gdtf', typeName: 'Wash Spot', count: 1, power: null, color: '', thumbnails: [] }
    ]);
  });

  it('spans each universe from its lowest to its highest address, by universe number', () => {
    const { manager } = showWithRig();
    expect(collectLegendData(manager).universes).toEqual([
      { universe: 1, minAddress: 12, maxAddress: 300 },
      { universe: 2, minAddress: 10, maxAddress: 70 }
    ]);
  });

  it('is empty for an empty show', () => {
    const { manager } = tableScene();
    expect(collectLegendData(manager)).toEqual({ layers: [], classes: [], fixtureTypes: [], universes: [] });
  });
});

describe('power total', () => {
  it('sums the known powers and marks a total missing some', () => {
    const type = (count: number, power: number | null) => ({ gdtfSpec: '', typeName: '', count, power, color: '', thumbnails: [] });
    expect(powerTotal([type(4, 500), type(1, null)])).toEqual({ watts: 2000, partial: true });
    expect(powerTotal([type(2, 150)])).toEqual({ watts: 300, partial: false });
    expect([wattsText(2000), wattsText(null)]).toEqual(['2000 W', '— W']);
  });
});
