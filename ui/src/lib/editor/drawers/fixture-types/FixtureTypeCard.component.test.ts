import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { Group } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadFixtureAnchors } from '$lib/services/fixture-anchors';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { fakeShell, memoryStorage } from '$lib/services/test-support';
import { mergeChanges, showChange, type ShowChange } from '../../managers/show-change';
import type { MVRFixture } from '../../scene-model';
import { findFixtureTypeModel } from '../../scene-model/fixture-type-model';
import { domShow } from '../../testing/dom-scene';
import { makeFixture } from '../../testing/fixtures';
import FixtureTypesDrawer from './FixtureTypesDrawer.svelte';

const SPEC = 'Maker@Spot.gdtf';

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  fakeShell({ read_settings_file: () => ({ success: true, content: null }), write_settings_file: () => ({ success: true }) });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function spot(name: string): MVRFixture {
  const fixture = makeFixture({ name, spec: SPEC, mode: 'Basic', modes: ['Basic', 'Extended'] });
  findFixtureTypeModel(fixture)!.userData.gdtfFilePath = '/library/spot.gdtf';
  return fixture;
}

// The drawer over a saved show of two spots with one captured thumbnail, its cards drawn
// once the hang points are read; what the show hears from then on.
async function drawer() {
  await loadFixtureAnchors();
  const spots = [spot('Spot 1'), spot('Spot 2')];
  const { sceneManager } = domShow(...spots);
  sceneManager.settings.addFixtureTypeThumbnail(SPEC, 'data:image/png;base64,AA');
  render(FixtureTypesDrawer, { sceneManager });
  await screen.findByText('2×');
  await new Promise((resolve) => setTimeout(resolve));
  const marks = vi.spyOn(sceneManager.files, 'markDirty');
  const changes: ShowChange[] = [];
  sceneManager.subscribeToChanges((change) => changes.push(change));
  return { sceneManager, spots, marks, changes, user: userEvent.setup() };
}

type Drawer = Awaited<ReturnType<typeof drawer>>;

describe('a fixture type card', () => {
  // Each edit made on the card, and what it says it changed, given the spots.
  it.each<[string, (drawer: Drawer) => Promise<unknown>, (spots: MVRFixture[]) => ShowChange]>([
    [
      'a display name',
      async ({ user }) => {
        await user.click(screen.getByRole('button', { name: 'Rename display name' }));
        await user.keyboard('Key spots{Enter}');
      },
      (spots) => mergeChanges(showChange.records(), showChange.stored(spots))
    ],
    [
      'a colour',
      async () => fireEvent.change(screen.getByTitle("Fixture type color (active in 'By Fixture Type' mode)").querySelector('input')!, { target: { value: '#00ff00' } }),
      (spots) => mergeChanges(showChange.records(), showChange.drawn(spots))
    ],
    ['cleared thumbnails', ({ user }) => user.click(screen.getByRole('button', { name: 'Clear all captured thumbnails' })), () => showChange.records()],
    ['hidden fixtures', ({ user }) => user.click(screen.getByRole('button', { name: 'Hide all' })), (spots) => showChange.drawn(spots)],
    [
      'another DMX mode',
      async ({ user, changes }) => {
        vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue({ sceneObject: new Group() } as never);
        await user.selectOptions(screen.getByRole('combobox', { name: /Mode/ }), 'Extended');
        await waitFor(() => expect(changes).not.toEqual([]));
      },
      (spots) => showChange.drawn(spots)
    ],
    [
      'a hang point',
      async ({ user, changes }) => {
        await user.clear(screen.getByRole('spinbutton', { name: 'x' }));
        await user.type(screen.getByRole('spinbutton', { name: 'x' }), '0.5');
        await user.tab();
        await user.click(screen.getByRole('button', { name: 'Apply hang point' }));
        await waitFor(() => expect(changes).not.toEqual([]));
      },
      (spots) => showChange.moved(spots)
    ]
  ])('%s marks the show unsaved once and tells one change of the type\'s fixtures', async (_edit, edit, change) => {
    const shown = await drawer();
    await edit(shown);
    expect([shown.marks.mock.calls.length, shown.changes, shown.sceneManager.hasUnsavedChanges()]).toEqual([1, [change(shown.spots)], true]);
  });

  it('a mode that cannot be built puts the selector back and changes nothing', async () => {
    const { marks, user } = await drawer();
    vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue(null);
    const mode = screen.getByRole('combobox', { name: /Mode/ }) as HTMLSelectElement;
    await user.selectOptions(mode, 'Extended');
    await waitFor(() => expect(mode.value).toBe('Basic'));
    expect(marks).not.toHaveBeenCalled();
  });
});

describe('the fixture types drawer', () => {
  it('follows an edit made elsewhere while open, and catches up with one made while closed when it opens', async () => {
    await loadFixtureAnchors();
    const { sceneManager } = domShow(spot('Spot 1'));
    const { rerender } = render(FixtureTypesDrawer, { sceneManager, open: true });
    await screen.findByText('1×');
    sceneManager.fixtureTypes.rename(SPEC, 'Key spots');
    expect(await screen.findByText('Key spots')).toBeTruthy();
    await rerender({ open: false });
    sceneManager.fixtureTypes.rename(SPEC, 'Side spots');
    sceneManager.patchManager.setTypeNumber(SPEC, 4);
    await new Promise((resolve) => setTimeout(resolve));
    expect(screen.queryByText('Side spots')).toBeNull();
    expect(screen.getByRole('spinbutton', { name: 'X' })).toHaveProperty('value', '');
    await rerender({ open: true });
    expect(await screen.findByText('Side spots')).toBeTruthy();
    expect(screen.getByRole('spinbutton', { name: 'X' })).toHaveProperty('value', '4');
  });
});
