import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { tick } from 'svelte';
import { Group } from 'three';
import { describe, expect, it, vi } from 'vitest';
import type { SceneManager } from '../core';
import { switchFixtureType } from '../fixture-library/switch-fixture-type';
import { deleteSelection } from '../page/scene-keys';
import type { MVRFixture } from '../scene-model';
import { domShow } from '../testing/dom-scene';
import { fixtureOf } from '../testing/fixtures';
import PatchDrawer from './PatchDrawer.svelte';

const bridge = vi.hoisted(() => ({ loadFixture: vi.fn() }));
vi.mock('$lib/services/gdtf-bridge', async (original) => ({ ...(await original<object>()), GDTFBridgeService: bridge }));

const WASH = { filePath: '/lib/Maker@Wash.gdtf', manufacturer: 'Maker', name: 'Wash' };
bridge.loadFixture.mockImplementation(async () => ({
  fixture: { name: 'Wash', manufacturer: 'Maker', dmxModes: [{ name: 'Full', channelCount: 20 }] },
  sceneObject: new Group(),
  resourcePaths: [],
  extractedResources: null
}));

// Two fixtures patched in U1 and one unpatched.
function patchShow() {
  const spots = [
    fixtureOf(10, { name: 'Spot 1', at: [1, 1], id: 101 }),
    fixtureOf(10, { name: 'Spot 2', at: [1, 21], id: 102 }),
    fixtureOf(10, { name: 'Spot 3' })
  ];
  return { spots, ...domShow(...spots) };
}

// What the drawer shows of the patch: mode, tabs, the current universe's use and its rows.
function shown() {
  const rows = screen
    .queryAllByTitle(/^Edit address/)
    .map((field) => [(field as HTMLInputElement).value, ...field.closest('[role="button"]')!.textContent!.split(/\s+/)].filter(Boolean).join(' '));
  const tabs = screen.getAllByRole('button', { name: /^U\d+$/ }).map((tab) => tab.textContent);
  return {
    mode: screen.getByText(/^Patch (First|Last)$/).textContent,
    tabs: tabs.join(' '),
    universe: screen.getByText(/\/512 ch/).textContent,
    rows
  };
}

// A button by its text, or by its title where its text is a sign.
const button = (name: string) => screen.queryByTitle(name) ?? screen.getByRole('button', { name });

interface Edit {
  what: string;
  selected?: (spots: MVRFixture[]) => MVRFixture[];
  edit: (sceneManager: SceneManager, spots: MVRFixture[]) => Promise<unknown> | void;
  // What changed against the show as it was; the edit is taken back with Ctrl+Z unless `back` is given.
  shows: Partial<ReturnType<typeof shown>>;
  back?: () => Promise<unknown>;
}

const user = userEvent.setup();
const EDITS: Edit[] = [
  {
    what: 'an address typed into a row',
    edit: async () => {
      await user.type(screen.getAllByTitle(/^Edit address/)[1], '{Control>}a{/Control}2.045{Enter}');
    },
    shows: { tabs: 'U1 U2 U3 U4 U5 U6 U7 U8', universe: '— 10/512 ch', rows: ['001 –010 101 Spot 1'] }
  },
  {
    what: 'auto-patch of the selection',
    selected: (spots) => [spots[2]],
    edit: () => user.click(button('Auto-patch')),
    shows: { universe: '— 30/512 ch', rows: ['001 –010 101 Spot 1', '011 –020 103 Spot 3', '021 –030 102 Spot 2'] }
  },
  { what: 'clear', selected: (spots) => [spots[0]], edit: () => user.click(button('Clear')), shows: { universe: '— 10/512 ch', rows: ['021 –030 102 Spot 2'] } },
  { what: 'shift to the next universe', selected: (spots) => [spots[1]], edit: () => user.click(button('Shift to next universe')), shows: { universe: '— 10/512 ch', rows: ['001 –010 101 Spot 1'] } },
  { what: 'shift by a channel', selected: (spots) => [spots[1]], edit: () => user.click(button('Shift address +1')), shows: { rows: ['001 –010 101 Spot 1', '022 –031 102 Spot 2'] } },
  { what: 'remap of the universe', edit: (sceneManager) => sceneManager.patchManager.remapUniverse(1, 3), shows: { universe: '— 0/512 ch', rows: [] } },
  {
    what: 'renumbering of the type',
    edit: (sceneManager) => sceneManager.patchManager.renumberType('Maker@Type'),
    shows: { rows: ['001 –010 102 Spot 1', '021 –030 103 Spot 2'] }
  },
  {
    what: 'a fixture removed',
    edit: (sceneManager, spots) => {
      sceneManager.selection.selectObject(spots[0]);
      deleteSelection(sceneManager);
    },
    shows: { universe: '— 10/512 ch', rows: ['021 –030 102 Spot 2'] }
  },
  {
    what: 'a fixture copied, patched on add',
    edit: (sceneManager, spots) => {
      sceneManager.selection.selectObject(spots[1]);
      sceneManager.cloneManager.duplicate();
    },
    shows: { universe: '— 30/512 ch', rows: ['001 –010 101 Spot 1', '011 –020 103 Spot 2_copy', '021 –030 102 Spot 2'] }
  },
  {
    what: 'a type switch that widens the footprint',
    edit: (sceneManager, spots) => switchFixtureType(sceneManager, [spots[0]], WASH, 'Full'),
    shows: { universe: '— 30/512 ch', rows: ['001 –020 101 Spot 1', '021 –030 102 Spot 2'] }
  },
  {
    what: 'a universe added',
    edit: () => user.click(button('Add universe')),
    shows: { tabs: 'U1 U2 U3 U4 U5 U6 U7 U8 U9' },
    back: async () => {
      await user.click(button('U9'));
      await user.click(button('Remove this universe (only if empty)'));
      await user.click(button('U1'));
    }
  },
  {
    what: 'patching on add switched off',
    edit: () => fireEvent.click(screen.getByRole('checkbox')),
    shows: { mode: 'Patch Last' },
    back: () => fireEvent.click(screen.getByRole('checkbox'))
  }
];

describe('patch drawer', () => {
  it.each(EDITS)('shows $what at once, and the show as it was once it is taken back', async ({ selected, edit, shows, back }) => {
    const { spots, sceneManager } = patchShow();
    const view = render(PatchDrawer, { sceneManager, selectedObjects: selected?.(spots) ?? [] });
    const before = shown();
    expect(before).toEqual({
      mode: 'Patch First',
      tabs: 'U1 U2 U3 U4 U5 U6 U7 U8',
      universe: '— 20/512 ch',
      rows: ['001 –010 101 Spot 1', '021 –030 102 Spot 2']
    });
    await edit(sceneManager, spots);
    await tick();
    expect(shown()).toEqual({ ...before, ...shows });
    if (back) await back();
    else sceneManager.history.undo();
    await tick();
    expect(shown()).toEqual(before);
    view.unmount();
  });

  it('reads nothing of the patch while fixtures are dragged, and reads it again on the next patch edit', async () => {
    const { spots, sceneManager } = patchShow();
    const patch = sceneManager.patchManager;
    const scans = [vi.spyOn(patch, 'getAllFixtures'), vi.spyOn(patch, 'getUniverses'), vi.spyOn(patch, 'getCollisions'), vi.spyOn(patch, 'getOccupancyMap')];
    const view = render(PatchDrawer, { sceneManager, selectedObjects: [spots[0]] });
    const before = shown();
    for (const scan of scans) scan.mockClear();
    for (let step = 1; step <= 5; step++) {
      spots[0].position.x = step;
      sceneManager.handleTransformChange([spots[0]]);
    }
    sceneManager.history.undo();
    await new Promise((resolve) => requestAnimationFrame(resolve));
    await tick();
    expect(scans.map((scan) => scan.mock.calls.length)).toEqual([0, 0, 0, 0]);
    expect(shown()).toEqual(before);
    await user.click(button('Shift address +1'));
    expect(scans.slice(1).map((scan) => scan.mock.calls.length)).toEqual([1, 1, 1]);
    expect(shown().rows).toEqual(['002 –011 101 Spot 1', '021 –030 102 Spot 2']);
    view.unmount();
  });

  it('a removed fixture leaves the list and its channels; undo brings it back', async () => {
    const spots = [fixtureOf(10, { name: 'Spot 1', at: [1, 1] }), fixtureOf(10, { name: 'Spot 2', at: [1, 11] })];
    const { sceneManager } = domShow(...spots);
    const user = userEvent.setup();
    const view = render(PatchDrawer, { sceneManager, selectedObjects: [] });
    expect(screen.getByText('Fixtures in U1 (2)')).toBeTruthy();
    sceneManager.selection.selectObject(spots[0]);
    deleteSelection(sceneManager);
    await waitFor(() => expect(screen.getByText('Fixtures in U1 (1)')).toBeTruthy());
    await user.click(screen.getByRole('button', { name: 'Channel 1' }));
    expect(sceneManager.getSelectedObjects()).toEqual([]);
    sceneManager.history.undo();
    await waitFor(() => expect(screen.getByText('Fixtures in U1 (2)')).toBeTruthy());
    view.unmount();
  });

  it('while closed reads nothing of the patch, and lists it as it is once opened', async () => {
    const spots = [fixtureOf(10, { name: 'Spot 1', at: [1, 1] }), fixtureOf(10, { name: 'Spot 2', at: [1, 11] })];
    const { sceneManager } = domShow(...spots);
    const read = vi.spyOn(sceneManager.patchManager, 'getUniverses');
    const view = render(PatchDrawer, { sceneManager, selectedObjects: [], open: false });
    read.mockClear();
    sceneManager.selection.selectObject(spots[0]);
    deleteSelection(sceneManager);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(read).not.toHaveBeenCalled();
    await view.rerender({ sceneManager, selectedObjects: [], open: true });
    await waitFor(() => expect(screen.getByText('Fixtures in U1 (1)')).toBeTruthy());
    view.unmount();
  });
});
