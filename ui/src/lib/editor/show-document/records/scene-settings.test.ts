import { describe, expect, it } from 'vitest';
import { DEFAULT_SCENE_SETTINGS, SceneSettings } from './scene-settings';
import { UIState } from './ui-state';

describe('scene settings', () => {
  it('starts from the defaults', () => {
    expect(new SceneSettings().toJSON()).toEqual({
      gridSize: 10,
      gridSpacing: 0.5,
      gridXVisible: true,
      gridYVisible: true,
      gridZVisible: true,
      ambientLightIntensity: 1,
      backgroundColor: '#1a1a1a',
      colorSource: 'layer',
      autoPatchOnAdd: true,
      defaultUniverseCount: 8,
      rulerTickSpacing: 1
    });
  });

  it('getters fall back to the default for missing or null values', () => {
    const settings = new SceneSettings({ gridSize: null, colorSource: 'class' } as never);
    expect([settings.get('gridSize'), settings.getColorSource(), settings.isGridAxisVisible('z')]).toEqual([
      10,
      'class',
      true
    ]);
    settings.setGridAxisVisible('z', false);
    expect(settings.toJSON().gridZVisible).toBe(false);
  });

  it('fromJSON replaces the record by the defaults overlaid with the given one', () => {
    const settings = new SceneSettings();
    settings.set('gridSize', 20);
    settings.setFixtureTypeColor('A.gdtf', '#ff0000');
    settings.fromJSON({ gridSpacing: 2, patchTypeHundreds: { A: 300 }, custom: 'kept' });
    expect(settings.toJSON()).toEqual({ ...DEFAULT_SCENE_SETTINGS, gridSpacing: 2, patchTypeHundreds: { A: 300 }, custom: 'kept' });
    expect(settings.getFixtureTypeColor('A.gdtf')).toBeUndefined();
  });

  it('builds the fixture-ID numbering from the older hundreds form once, then keeps that object', () => {
    const settings = new SceneSettings({ patchTypeHundreds: { A: 300 } });
    const numbering = settings.getPatchNumbering();
    expect(numbering).toEqual({ scheme: 'X0Y', types: { A: { typeNumber: 3 } } });
    numbering.types.B = { typeNumber: 4 };
    expect(settings.getPatchNumbering()).toBe(numbering);
    expect(settings.toJSON().patchNumbering).toBe(numbering);
  });

  it('keeps fixture-type colours, names and thumbnail lists per spec', () => {
    const settings = new SceneSettings({ fixtureTypeThumbnails: { Old: 'one.png' } });
    settings.setFixtureTypeColor('S', '#00ff00');
    settings.setFixtureTypeCustomName('S', 'Spot');
    settings.addFixtureTypeThumbnail('S', 'a.png');
    settings.addFixtureTypeThumbnail('S', 'b.png');
    settings.removeFixtureTypeThumbnail('S', 0);
    expect([settings.getFixtureTypeColor('S'), settings.getFixtureTypeCustomName('S')]).toEqual(['#00ff00', 'Spot']);
    expect(settings.getFixtureTypeThumbnails('S')).toEqual(['b.png']);
    expect(settings.getFixtureTypeThumbnails('Old')).toEqual(['one.png']);
    settings.removeFixtureTypeThumbnail('S', 0);
    settings.clearFixtureTypeThumbnails('Old');
    expect(settings.toJSON().fixtureTypeThumbnails).toEqual({});
  });
});

describe('UI state', () => {
  it('opens drawers exclusively and reports the first open one in storing order', () => {
    const ui = new UIState();
    expect(ui.getOpenDrawerId()).toBeNull();
    ui.setDrawer('scene', false);
    ui.setDrawer('patch', true);
    ui.setDrawer('layers', true);
    expect(ui.getOpenDrawerId()).toBe('patch');
    ui.openExclusive('layers');
    expect(ui.toJSON().drawers).toEqual({ scene: false, patch: false, layers: true });
  });

  it('round-trips drawers and modals as copies; missing parts become empty', () => {
    const ui = new UIState();
    const record = { drawers: { scene: true }, modals: { array: { count: 3 } } };
    ui.fromJSON(record);
    const saved = ui.toJSON();
    expect(saved).toEqual(record);
    expect(saved.drawers).not.toBe(record.drawers);
    ui.fromJSON({});
    expect(ui.toJSON()).toEqual({ drawers: {}, modals: {} });
  });
});
