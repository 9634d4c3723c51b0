import { Group } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getFixtureAnchor } from '$lib/services/fixture-anchors';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { fakeShell, memoryStorage } from '$lib/services/test-support';
import { SceneManager } from '../core/scene-manager';
import { switchFixtureType, typeModelOf } from '../fixture-library/switch-fixture-type';
import type { MVRFixture } from '../scene-model';
import { findFixtureTypeModel } from '../scene-model/fixture-type-model';
import { installFakeDom } from '../testing/fake-dom';
import { makeFixture } from '../testing/fixtures';
import { mergeChanges, showChange, type ShowChange } from './show-change';

const SPOT = 'Maker@Spot.gdtf';
const WASH = 'Maker@Wash.gdtf';

// The settings folder's anchors file answers each write as `written` says.
let written: { success: boolean; error?: string } = { success: true };

beforeEach(() => {
  written = { success: true };
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  fakeShell({ read_settings_file: () => ({ success: true, content: null }), write_settings_file: () => written });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function typed(spec: string, name: string): MVRFixture {
  const fixture = makeFixture({ name, spec, mode: 'Basic', modes: ['Basic', 'Extended'] });
  findFixtureTypeModel(fixture)!.userData.gdtfFilePath = `/lib/${spec}`;
  return fixture;
}

// Two spots and a wash in one layer, the show saved; `heard` runs an edit and answers how
// often it marked the show unsaved and what the listeners were told.
function show() {
  const dom = installFakeDom();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const spots = [typed(SPOT, 'Spot 1'), typed(SPOT, 'Spot 2')];
  const wash = typed(WASH, 'Wash 1');
  manager.createLayer('Rig').add(...spots, wash);
  manager.settings.addFixtureTypeThumbnail(SPOT, 'data:image/png;base64,AA');
  manager.markClean();
  async function heard(edit: () => unknown) {
    const marks = vi.spyOn(manager.files, 'markDirty');
    const changes: ShowChange[] = [];
    const stop = manager.subscribeToChanges((change) => changes.push(change));
    await edit();
    stop();
    const count = marks.mock.calls.length;
    marks.mockRestore();
    return { marks: count, changes, unsaved: manager.hasUnsavedChanges() };
  }
  return { manager, types: manager.fixtureTypes, spots, wash, heard };
}

const loads = () => vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue({ sceneObject: new Group() } as never);

describe('the fixture types', () => {
  // Each edit, and what it says it changed, given the spots.
  it.each<[string, (scene: ReturnType<typeof show>) => unknown, (spots: MVRFixture[]) => ShowChange]>([
    ['a display name', ({ types }) => types.rename(SPOT, 'Key spots'), (spots) => mergeChanges(showChange.records(), showChange.stored(spots))],
    ['a colour', ({ types }) => types.setColor(SPOT, '#00ff00'), (spots) => mergeChanges(showChange.records(), showChange.drawn(spots))],
    ['a captured thumbnail', ({ types }) => types.addThumbnail(SPOT, 'data:image/png;base64,BB'), () => showChange.records()],
    ['a removed thumbnail', ({ types }) => types.removeThumbnail(SPOT, 0), () => showChange.records()],
    ['cleared thumbnails', ({ types }) => types.clearThumbnails(SPOT), () => showChange.records()],
    ['hidden fixtures', ({ types }) => types.setVisible(SPOT, false), (spots) => showChange.drawn(spots)],
    [
      'one hidden fixture shown again',
      ({ types, spots }) => {
        spots[1].visible = false;
        types.setVisible(SPOT, true);
      },
      (spots) => showChange.drawn([spots[1]])
    ],
    [
      'another DMX mode',
      ({ types }) => {
        loads();
        return types.switchMode(SPOT, 'Extended');
      },
      (spots) => showChange.drawn(spots)
    ],
    ['a hang point', ({ types }) => types.setAnchor(SPOT, { x: 0.1, y: 0.2, z: 0.3 }), (spots) => showChange.moved(spots)]
  ])('%s marks the show unsaved once and names the type\'s fixtures alone', async (_edit, edit, change) => {
    const scene = show();
    expect(await scene.heard(() => edit(scene))).toEqual({ marks: 1, changes: [change(scene.spots)], unsaved: true });
  });

  it('a mode and a hang point reach every spot and no wash', async () => {
    const { types, spots, wash } = show();
    const load = loads();
    expect(await types.switchMode(SPOT, 'Extended')).toEqual({ switched: true });
    expect(load).toHaveBeenCalledWith(`/lib/${SPOT}`, 'Extended');
    expect(await types.setAnchor(SPOT, { x: 0.1, y: 0.2, z: 0.3 })).toEqual({ success: true });
    expect(getFixtureAnchor(SPOT)).toEqual({ x: 0.1, y: 0.2, z: 0.3 });
    const state = (fixture: MVRFixture) => [fixture.gdtfMode, findFixtureTypeModel(fixture)!.position.toArray()];
    expect([...spots, wash].map(state)).toEqual([
      ['Extended', [0.1, 0.2, 0.3]],
      ['Extended', [0.1, 0.2, 0.3]],
      ['Basic', [0, 0, 0]]
    ]);
  });

  // An edit that leaves the type as it was, or fails, tells nothing.
  it.each<[string, (scene: ReturnType<typeof show>) => unknown]>([
    ['the same display name', ({ types }) => types.rename(SPOT, '')],
    [
      'the same colour',
      ({ manager, types }) => {
        manager.settings.setFixtureTypeColor(SPOT, '#00ff00');
        types.setColor(SPOT, '#00ff00');
      }
    ],
    ['a thumbnail that is not there', ({ types }) => types.removeThumbnail(SPOT, 1)],
    ['clearing a type without thumbnails', ({ types }) => types.clearThumbnails(WASH)],
    ['showing shown fixtures', ({ types }) => types.setVisible(SPOT, true)],
    [
      'a mode whose type cannot be loaded',
      async ({ types, spots }) => {
        vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue(null);
        const old = findFixtureTypeModel(spots[0]);
        expect(await types.switchMode(SPOT, 'Extended')).toEqual({
          switched: false,
          failure: `Failed to rebuild ${SPOT} for mode "Extended": the fixture type could not be read — the fixtures were not changed.`
        });
        expect([spots[0].gdtfMode, findFixtureTypeModel(spots[0])]).toEqual(['Basic', old]);
      }
    ],
    [
      'a hang point that cannot be stored',
      async ({ types, spots }) => {
        written = { success: false, error: 'disk full' };
        expect(await types.setAnchor(SPOT, { x: 1, y: 0, z: 0 })).toEqual({ success: false, error: 'disk full' });
        expect(findFixtureTypeModel(spots[0])!.position.toArray()).toEqual([0, 0, 0]);
      }
    ]
  ])('%s changes nothing and tells nothing', async (_edit, edit) => {
    const scene = show();
    expect(await scene.heard(() => edit(scene))).toEqual({ marks: 0, changes: [], unsaved: false });
  });

  it('a switch to another type, its undo and its redo each mark the show once and name the fixture and both models', async () => {
    const { manager, spots, heard } = show();
    vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue({
      fixture: { name: 'Wash', manufacturer: 'Maker', dmxModes: [{ name: 'Basic', channelCount: 4 }] },
      sceneObject: new Group()
    } as never);
    const old = typeModelOf(spots[0])!;
    const target = { manufacturer: 'Maker', name: 'Wash', filePath: `/lib/${WASH}` };
    const first = await heard(() => switchFixtureType(manager, [spots[0]], target, 'Basic'));
    const switched = showChange.drawn([spots[0], old, typeModelOf(spots[0])!]);
    expect(first).toEqual({ marks: 1, changes: [switched], unsaved: true });
    expect(await heard(() => manager.history.undo())).toEqual({ marks: 1, changes: [switched], unsaved: true });
    expect(await heard(() => manager.history.redo())).toEqual({ marks: 1, changes: [switched], unsaved: true });
  });
});
