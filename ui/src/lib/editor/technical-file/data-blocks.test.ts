import { render } from 'svelte/server';
import type { Component } from 'svelte';
import { describe, expect, it } from 'vitest';
import type { LegendBlockConfig, SceneTableConfig } from '../show-document/records/technical-file';
import type { SceneManager } from '../core';
import { SCENE_MANAGER_CONTEXT } from '../core/context';
import { tableScene } from '../table/table.testing';
import { makeFixture } from '../testing/fixtures';
import FontSizeStepper from './FontSizeStepper.svelte';
import LegendBlock from './LegendBlock.svelte';
import SceneTableBlock from './SceneTableBlock.svelte';
import SelectTableSetupPopover from './SelectTableSetupPopover.svelte';

const noop = () => {};

// The markup of a component as the page would first draw it, tags and comments dropped.
function drawn<P extends Record<string, unknown>>(component: Component<P>, props: P, sceneManager: SceneManager | null = null): string {
  const context = new Map([[SCENE_MANAGER_CONTEXT, { get: () => sceneManager }]]);
  return render(component as Component<Record<string, unknown>>, { props, context }).body;
}
const textOf = (html: string) => html.replace(/<!--.*?-->/g, '').replace(/<[^>]+>/g, '|').replace(/\s*\|\s*/g, '|').replace(/\|+/g, '|');

const legend = (config: Partial<LegendBlockConfig>, sceneManager: SceneManager | null = null) =>
  drawn(LegendBlock, {
    config: { showLayers: false, showFixtureTypes: false, showUniverses: false, ...config },
    scale: 1,
    onConfigChange: noop,
    onPopoverChange: noop
  }, sceneManager);

function rig() {
  const { manager } = tableScene();
  const layer = manager.layerManager.createLayer('Truss 1', '#123456');
  const spot = (address: number) =>
    Object.assign(makeFixture({ name: `Spot ${address}`, spec: 'Maker@Spot.gdtf', mode: 'Spot', at: [1, address] }), {
      fixturePhysical: { power: 500, powerFactor: null, weight: null }
    });
  layer.add(spot(1), spot(17), spot(33), spot(49), makeFixture({ name: 'Odd', spec: 'Wash Spot.gdtf', at: [3, 7] }));
  manager.settings.addFixtureTypeThumbnail('Maker@Spot.gdtf', 'data:image/png;base64,AA==');
  return manager;
}

describe('legend block', () => {
  it('says so when no section is on, images and power alone included, and without a show', () => {
    expect(textOf(legend({ showFixtureImages: true, showPowerSummary: true }, rig()))).toContain('Legend — no sections selected');
    expect(textOf(legend({ showLayers: true }))).toContain('No scene loaded');
  });

  it('draws the switched-on sections with pictures, powers and the marked total', () => {
    const text = textOf(
      legend({ showLayers: true, showClasses: true, showFixtureTypes: true, showUniverses: true, showFixtureImages: true, showPowerSummary: true }, rig())
    );
    expect(text).toContain('|Layer Colors|Truss 1|');
    expect(text).not.toContain('Class Colors');
    expect(text).toContain('|Maker@Spot|4|500 W|2000 W|');
    expect(text).toContain('|Wash Spot|1|— W|— W|');
    expect(text).toContain('|Total|2000 W *|');
    expect(text).toContain('|Universe 1 — 1–49|Universe 3 — 7–7|');
    const html = legend({ showFixtureTypes: true, showFixtureImages: true }, rig());
    expect(html).toContain('src="data:image/png;base64,AA=="');
    expect(html).toContain('background: #888888');
  });

  it('lays its content out at true size and scales it by the zoom', () => {
    const html = drawn(LegendBlock, { config: { showLayers: true, showFixtureTypes: true, showUniverses: true, fontSize: 12 }, scale: 0.25, onConfigChange: noop, onPopoverChange: noop });
    expect(html).toContain('width: 400%; height: 400%; transform: scale(0.25); transform-origin: 0 0; font-size: 16');
    expect(html).toContain('padding: 4px 8px');
  });
});

describe('scene table block', () => {
  const table = (config: SceneTableConfig, sceneManager: SceneManager | null) =>
    textOf(drawn(SceneTableBlock, { config, scale: 1, onConfigChange: noop, onPopoverChange: noop }, sceneManager));

  it('asks for a setup, and says when the chosen one is gone', () => {
    expect(table({ setupId: null, setupName: null }, rig())).toContain('Select a Table Setup');
    expect(table({ setupId: 'gone', setupName: 'Old' }, rig())).toContain('Setup not found');
    expect(table({ setupId: 'gone', setupName: 'Old' }, null)).toContain('Setup not found');
  });

  it('prints the setup with layer rows, padded addresses, totals and the summary', () => {
    const manager = rig();
    const setup = manager.tableSetupManager.save({
      id: 'x',
      name: 'Patch list',
      visibleColumnIds: ['mvrName', 'patch'],
      sort: [],
      filters: {},
      aggregates: { columns: [{ columnId: 'patch', fn: 'count' }] }
    });
    const text = table({ setupId: setup.id, setupName: setup.name, fontSize: 10 }, manager);
    expect(text).toContain('|Name|Patch|');
    expect(text).toContain('|Truss 1|(5)|');
    expect(text).toContain('|Spot 17|1.017|');
    expect(text).toContain('|Odd|3.007|');
    expect(text).toContain('|Odd|3.007|5|5 fixtures— 1 layers|');
  });
});

describe('configuration panels', () => {
  it('shows the stored size and disables the step past the bounds', () => {
    const stepper = (stored: number | undefined) => drawn(FontSizeStepper, { stored, fallback: 9, onChange: noop });
    const disabled = (html: string, label: string) => new RegExp(`aria-label="${label}" disabled`).test(html);
    expect(textOf(stepper(20))).toContain('20 pt');
    expect(textOf(stepper(undefined))).toContain('9 pt');
    expect([20, 14, 9, 5].map((size) => [disabled(stepper(size), 'Increase font size'), disabled(stepper(size), 'Decrease font size')])).toEqual([
      [true, false],
      [true, false],
      [false, false],
      [false, true]
    ]);
  });

  it('lists the saved setups, highlights the chosen one, and offers clearing only while one is chosen', () => {
    const setups = [
      { id: 'a', name: 'Front', visibleColumnIds: [], sort: [], filters: {} },
      { id: 'b', name: 'Back', visibleColumnIds: [], sort: [], filters: {} }
    ];
    const panel = (setupId: string | null, list = setups) =>
      drawn(SelectTableSetupPopover, { setups: list, config: { setupId, setupName: null }, onConfigChange: noop, onClose: noop });
    expect(textOf(panel(null, []))).toContain('No saved Table Setups');
    expect(textOf(panel(null))).not.toContain('Clear selection');
    const chosen = panel('b');
    expect(textOf(chosen)).toContain('Clear selection');
    expect(chosen).toMatch(/bg-blue-100 font-semibold">Back/);
  });
});
