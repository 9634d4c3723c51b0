import { BoxGeometry, Group, Mesh, MeshStandardMaterial } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { labelledIn } from '../labels/label-lines';
import { FixtureTypeManager } from '../managers/fixture-type-manager';
import { showTree, type MVRFixture } from '../scene-model';
import { makeFixture } from '../testing/fixtures';
import { patchRig } from '../testing/patch-scene';
import { switchFixtureType, typeModelOf } from './switch-fixture-type';

const bridge = vi.hoisted(() => ({ loadFixture: vi.fn(), configureLighting: vi.fn() }));
vi.mock('$lib/services/gdtf-bridge', () => ({ GDTFBridgeService: bridge }));

const TARGET_FILE = 'C:\\lib\\gdtf-files\\Maker@Wash_Pro.gdtf';
// The library fixture switched to; its spec is the one a drop of it gets, not the file's name.
const TARGET = { manufacturer: 'Maker', name: 'Wash Pro', filePath: TARGET_FILE };
const WASH_PHYSICAL = { weight: 21, power: 600 };
const WASH_TYPE = {
  name: 'Wash Pro',
  manufacturer: 'Maker',
  shortName: 'WP',
  physical: WASH_PHYSICAL,
  dmxModes: [{ name: 'Basic', channelCount: 8 }, { name: 'Full', channelCount: 20 }]
};

const toastTexts = () => notifications.toasts.map((toast) => `${toast.variant}: ${toast.message}`);

function spot(name: string, at: [number, number]): MVRFixture {
  const fixture = makeFixture({ name, spec: 'Maker@Spot.gdtf', mode: 'Standard', modes: [{ name: 'Standard', channels: 16 }], at });
  Object.assign(typeModelOf(fixture)!.userData, { id: `${name}-model`, attachmentType: 'truss', parentObjectName: 'Front Truss' });
  fixture.shortName = 'SPT';
  fixture.fixturePhysical = { weight: 30, power: 1200 } as MVRFixture['fixturePhysical'];
  fixture.position.set(1, 2, 3);
  return fixture;
}

// The show drawn in the layer colour #ff0000 and in wireframes; markChanged hears the objects
// each change of the fixture types drew differently.
function rig(fixtures: MVRFixture[]) {
  const { show, layer, history, patch } = patchRig(fixtures);
  layer.userData.layerColor = '#ff0000';
  const markChanged = vi.fn();
  const drawing = { applyRenderModeTo: vi.fn(), getColorSource: () => 'layer' as const, getRenderMode: () => 'wireframe' };
  const drawn = Object.assign(show, drawing, { classManager: { getClasses: () => [] }, transform: showTree(show) });
  const fixtureTypes = new FixtureTypeManager(drawn, (change) => markChanged(change.drawn));
  const scene = Object.assign(drawn, { history, patchManager: patch, fixtureTypes });
  return { history, markChanged, scene };
}

const state = (fixture: MVRFixture) => ({
  spec: fixture.gdtfSpec,
  mode: fixture.gdtfMode,
  shortName: fixture.shortName,
  physical: fixture.fixturePhysical,
  model: typeModelOf(fixture),
  addresses: structuredClone(fixture.addresses),
  position: fixture.position.toArray()
});

beforeEach(() => {
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  bridge.loadFixture.mockImplementation(async () => ({ fixture: WASH_TYPE, sceneObject: new Group(), resourcePaths: [], extractedResources: null }));
});

afterEach(() => vi.restoreAllMocks());

describe('switching the fixture type', () => {
  it('replaces model, spec, mode, short name and physical data as one step that undo and redo take back and repeat', async () => {
    const fixtures = [spot('A', [1, 1]), spot('B', [1, 101])];
    const before = fixtures.map(state);
    const { scene, history, markChanged } = rig(fixtures);
    await switchFixtureType(scene, fixtures, TARGET, 'Full');

    expect(bridge.loadFixture).toHaveBeenCalledWith(TARGET_FILE, 'Full');
    expect(history.undoStack.map((command) => command.label)).toEqual(['Switch fixture type (2)']);
    const switched = fixtures.map(state);
    for (const [i, now] of switched.entries()) {
      expect(now).toMatchObject({ spec: 'Maker@Wash Pro.gdtf', mode: 'Full', shortName: 'WP', physical: WASH_PHYSICAL });
      expect([now.addresses, now.position]).toEqual([before[i].addresses, before[i].position]);
      expect(fixtures[i].children).toEqual([now.model]);
      expect(now.model!.userData).toMatchObject({
        id: `${'AB'[i]}-model`,
        isGDTFFixture: true,
        gdtfFilePath: TARGET_FILE,
        fixtureData: { manufacturer: 'Maker', name: 'Wash Pro', modes: [{ name: 'Basic', channels: 8 }, { name: 'Full', channels: 20 }] },
        modeIndex: 1,
        attachmentType: 'truss',
        parentObjectName: 'Front Truss'
      });
    }
    expect(bridge.configureLighting).not.toHaveBeenCalled();
    expect(toastTexts()).toEqual(['success: Switched 2 fixtures to Maker@Wash Pro.gdtf — Full']);
    expect(markChanged).toHaveBeenCalledTimes(1);
    expect(markChanged).toHaveBeenLastCalledWith(fixtures.flatMap((fixture, i) => [fixture, before[i].model, switched[i].model]));

    history.undo();
    expect(fixtures.map(state)).toEqual(before);
    expect(fixtures.map((fixture) => fixture.children)).toEqual(before.map((old) => [old.model]));
    history.redo();
    expect(fixtures.map((fixture) => typeModelOf(fixture))).toEqual(switched.map((now) => now.model));
    expect(markChanged).toHaveBeenCalledTimes(3);
  });

  it('the new models are drawn as the show draws the fixtures: its render mode, their colour, their labels', async () => {
    const built = new Group();
    built.add(new Mesh(new BoxGeometry(), new MeshStandardMaterial({ color: '#000000' })));
    bridge.loadFixture.mockResolvedValue({ fixture: WASH_TYPE, sceneObject: built });
    const fixtures = [spot('A', [1, 1]), spot('B', [1, 101])];
    const { scene, markChanged } = rig(fixtures);
    await switchFixtureType(scene, fixtures, TARGET, 'Full');
    const models = fixtures.map((fixture) => typeModelOf(fixture)!);
    const colours = models.map((model) => `#${((model.children[0] as Mesh).material as MeshStandardMaterial).color.getHexString()}`);
    // Labels follow the changes: one relabelling of the labelled objects each change names.
    const relabellings = markChanged.mock.calls.map(([drawn]) => [labelledIn(drawn)]);
    expect([colours, scene.applyRenderModeTo.mock.calls, relabellings]).toEqual([['#ff0000', '#ff0000'], models.map((model) => [model]), [[fixtures]]]);
    expect(((built.children[0] as Mesh).material as MeshStandardMaterial).color.getHexString()).toBe('000000');
  });

  it('a type without physical data or short name clears the one and keeps the other', async () => {
    bridge.loadFixture.mockResolvedValue({ fixture: { ...WASH_TYPE, physical: undefined, shortName: undefined }, sceneObject: new Group() });
    const fixture = spot('A', [1, 1]);
    await switchFixtureType(rig([fixture]).scene, [fixture], TARGET, 'Basic');
    expect([fixture.fixturePhysical, fixture.shortName]).toEqual([null, 'SPT']);
    expect(toastTexts()).toEqual(['success: Switched 1 fixture to Maker@Wash Pro.gdtf — Basic']);
  });

  it.each([
    ['a mode the new file does not have', 'Turbo', false, 'error: Mode "Turbo" was not found on the reloaded "Maker@Wash_Pro.gdtf" — the switch was not applied.'],
    ['a file that cannot be loaded', 'Full', true, 'error: Failed to load "Maker@Wash_Pro.gdtf" — the switch was not applied.']
  ])('%s is refused before any fixture changes', async (_case, mode, unreadable, toast) => {
    if (unreadable) bridge.loadFixture.mockResolvedValue(null);
    const fixture = spot('A', [1, 1]);
    const before = state(fixture);
    const { scene, history } = rig([fixture]);
    await switchFixtureType(scene, [fixture], TARGET, mode);
    expect(state(fixture)).toEqual(before);
    expect(history.undoStack).toEqual([]);
    expect(toastTexts()).toEqual([toast]);
  });

  it('a switch failing part-way puts back every fixture it touched', async () => {
    const fixtures = [spot('A', [1, 1]), spot('B', [1, 101]), spot('C', [1, 201])];
    const before = fixtures.map(state);
    vi.spyOn(fixtures[1], 'add').mockImplementationOnce(() => {
      throw new Error('model refused');
    });
    const { scene, history, markChanged } = rig(fixtures);
    await switchFixtureType(scene, fixtures, TARGET, 'Full');
    expect(fixtures.map(state)).toEqual(before);
    expect(fixtures.map((fixture) => fixture.children)).toEqual(before.map((old) => [old.model]));
    expect(history.undoStack).toEqual([]);
    expect(markChanged).not.toHaveBeenCalled();
    expect(toastTexts()).toEqual(['error: Switch failed — no fixtures were changed. model refused']);
  });

  it('a larger footprint that makes fixtures overlap is reported instead of the success', async () => {
    const fixtures = [spot('A', [1, 1]), spot('B', [1, 17])];
    const { scene, history } = rig(fixtures);
    await switchFixtureType(scene, fixtures, TARGET, 'Full');
    expect(history.undoStack).toHaveLength(1);
    expect(toastTexts()).toEqual(['error: Patch overlap on 2 fixtures after the switch — check the Patch drawer.']);
  });
});
