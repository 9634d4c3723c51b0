import type { Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { SceneManager } from '../core/scene-manager';
import { MVRClass, MVRFocusPoint, MVRLayer, MVRPosition, MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { fixtureOf, makeFixture } from '../testing/fixtures';
import { fixturesAimedAt, focusPointOptions } from './focus-points';
import type { ContextMenuItem } from './menu-items';
import { buildViewportContextMenu } from './viewport-menu';

afterEach(() => {
  vi.unstubAllGlobals();
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
});

function show() {
  const dom = installFakeDom();
  const scene = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const layer = scene.createLayer('Rig') as MVRLayer;
  scene.markClean();
  return { scene, layer };
}

// The menu as text: labels, "-" for a rule, "(off)" after a disabled item, children in brackets.
function outline(items: ContextMenuItem[]): unknown[] {
  return items.map((item) => {
    if (item.kind === 'separator') return '-';
    if (item.kind === 'submenu') return { [item.label]: outline(item.children) };
    return item.disabled ? `${item.label} (off)` : item.label;
  });
}

function find(items: ContextMenuItem[], ...path: string[]): ContextMenuItem {
  const [label, ...rest] = path;
  const item = items.find((candidate) => candidate.kind !== 'separator' && candidate.label === label);
  if (!item) throw new Error(`no item ${label}`);
  if (rest.length === 0) return item;
  if (item.kind !== 'submenu') throw new Error(`${label} has no children`);
  return find(item.children, ...rest);
}

function click(items: ContextMenuItem[], ...path: string[]): void {
  const item = find(items, ...path);
  if (item.kind !== 'action') throw new Error(`${path.join(' > ')} is no action`);
  item.onClick();
}

const everyHandler = {
  focusCamera: vi.fn(),
  openObjectProperties: vi.fn(),
  onGroupSelection: vi.fn(),
  onArmDistributePick: vi.fn(),
  onArmDistributeBetweenPick: vi.fn(),
  onSwitchFixtureType: vi.fn()
};

describe('viewport context menu', () => {
  it('with nothing selected offers the camera, selecting and deselecting only, both disabled', () => {
    const { scene } = show();
    expect(outline(buildViewportContextMenu([], scene, everyHandler))).toEqual([
      'Focus Camera on Selection (off)',
      '-',
      { Select: [{ 'By Layer': ['Rig'] }, '-', 'All', 'None'] },
      '-',
      'Deselect All (off)'
    ]);
  });

  it('with one truss selected adds its properties only', () => {
    const { scene, layer } = show();
    const truss = new MVRTruss('Front');
    layer.add(truss);
    const items = buildViewportContextMenu([truss], scene, everyHandler);
    expect(outline(items).filter((item) => typeof item === 'string')).toEqual([
      'Focus Camera on Selection',
      'Object Properties',
      '-',
      '-',
      'Deselect All'
    ]);
    click(items, 'Object Properties');
    expect(everyHandler.openObjectProperties).toHaveBeenCalledWith(truss);
    expect(outline(buildViewportContextMenu([truss], scene, {}))[1]).toBe('-');
  });

  it('lists the fixture actions for fixtures, leaving out those without a handler', () => {
    const { scene, layer } = show();
    const truss = new MVRTruss('Front');
    const focus = new MVRFocusPoint();
    focus.name = 'Centre';
    const [a, b] = [makeFixture({ name: 'A' }), makeFixture({ name: 'B' })];
    layer.add(truss, focus, a, b);
    const full = outline(buildViewportContextMenu([a, truss, b], scene, everyHandler));
    expect(full.slice(0, 12)).toEqual([
      'Focus Camera on Selection',
      '-',
      { 'Assign to Focus Point': ['— None —', 'Centre'] },
      'Patch Next',
      'Switch Fixture Type…',
      { 'Add to Group': ['New Group…'] },
      'Group Selection',
      { 'Attach to Truss': ['Front'] },
      { 'Distribute on Truss': ['Full Length', 'Between Two Points'] },
      'Detach from Truss (off)',
      '-',
      expect.objectContaining({ Select: expect.anything() })
    ]);
    const bare = outline(buildViewportContextMenu([a], scene, { onArmDistributeBetweenPick: () => {} }));
    expect(bare.slice(2, 8)).toEqual([
      { 'Assign to Focus Point': ['— None —', 'Centre'] },
      'Patch Next',
      { 'Add to Group': ['New Group…'] },
      { 'Attach to Truss': ['Front'] },
      { 'Distribute on Truss': ['Between Two Points'] },
      'Detach from Truss (off)'
    ]);
  });

  it('groups fixtures, offers removing them, and ungroups only fixtures that all share one group', () => {
    const { scene, layer } = show();
    const [a, b, c] = [makeFixture({ name: 'A' }), makeFixture({ name: 'B' }), makeFixture({ name: 'C' })];
    layer.add(a, b, c);
    const labels = (selection: Object3D[]) => outline(buildViewportContextMenu(selection, scene, {}));
    click(buildViewportContextMenu([a, b], scene, {}), 'Add to Group', 'New Group…');
    const group = scene.groupManager.getGroups()[0];
    expect(group.name).toBe('Group 1');
    expect(labels([a, b])).toContain('Ungroup');
    expect(labels([a, b])).toContainEqual({ 'Remove from Group': ['Group 1'] });
    expect(labels([a])).not.toContain('Ungroup');
    expect(labels([a, c])).not.toContain('Ungroup');
    expect(labels([c])).not.toContainEqual(expect.objectContaining({ 'Remove from Group': expect.anything() }));

    click(buildViewportContextMenu([c], scene, {}), 'Add to Group', 'Group 1');
    expect(scene.groupManager.getGroupForObject(c.uuid)).toBe(group);
    click(buildViewportContextMenu([c], scene, {}), 'Remove from Group', 'Group 1');
    expect(scene.groupManager.getGroupForObject(c.uuid)).toBeNull();
    click(buildViewportContextMenu([a, b], scene, {}), 'Ungroup');
    expect(scene.groupManager.getGroups()).toEqual([]);
    expect(scene.getSelectedObjects()).toEqual([a, b]);
  });

  it('attaches, focuses and detaches only the selected fixtures, marking the show dirty', () => {
    const { scene, layer } = show();
    const truss = new MVRTruss('Front');
    const focus = new MVRFocusPoint();
    focus.name = 'Centre';
    const fixture = makeFixture();
    layer.add(truss, focus, fixture);
    const items = buildViewportContextMenu([fixture, truss], scene, {});
    click(items, 'Attach to Truss', 'Front');
    expect(fixture.rigging?.trussUuid).toBe(truss.uuid);
    expect(truss.rigging).toBeUndefined();
    expect(scene.hasUnsavedChanges()).toBe(true);
    click(items, 'Assign to Focus Point', 'Centre');
    expect(fixture.focus).toBe(focus.uuid);
    expect(fixturesAimedAt(scene, focus.uuid)).toEqual([{ uuid: fixture.uuid, name: fixture.name }]);
    click(items, 'Assign to Focus Point', '— None —');
    expect(fixture.focus).toBeUndefined();

    const again = buildViewportContextMenu([fixture], scene, {});
    expect(find(again, 'Detach from Truss')).not.toHaveProperty('disabled');
    click(again, 'Detach from Truss');
    expect(fixture.rigging).toBeUndefined();
  });

  it.each([
    ['two unpatched fixtures in an empty patch', [], [null, null], ['1.1', '1.11'], '2 fixtures starting at 1/001'],
    ['whole footprints past a fixture in the way', [[1, 15]], [null, null], ['1.1', '1.25'], '2 fixtures starting at 1/001'],
    ['a first fixture whose own channels are taken moves after them', [], [[1, 1], null], ['1.11', '1.21'], '2 fixtures starting at 1/011'],
    ['a footprint that does not fit before 512 starts the next universe', [], [[1, 500], null], ['2.1', '2.11'], '2 fixtures starting at 2/001']
  ] as [string, [number, number][], ([number, number] | null)[], string[], string][])(
    'Patch Next: %s',
    (_name, others, starts, expected, message) => {
      const { scene, layer } = show();
      const fixtures = starts.map((at) => fixtureOf(10, at ? { at } : {}));
      layer.add(...others.map((at) => fixtureOf(10, { at })), ...fixtures);
      click(buildViewportContextMenu(fixtures, scene, {}), 'Patch Next');
      expect(fixtures.map((f) => `${f.addresses[0].universe}.${f.addresses[0].address}`)).toEqual(expected);
      expect(notifications.toasts.at(-1)).toMatchObject({ variant: 'success', message: `Patched ${message}` });
      scene.history.undo();
      expect(fixtures[1].addresses).toEqual([]);
    }
  );

  it('selects by layer, class and fixture type, and all objects but layers, classes and positions', () => {
    const { scene, layer } = show();
    const warm = new MVRClass('Warm');
    scene.add(warm);
    scene.add(new MVRPosition('FOH'));
    const [a, b] = [makeFixture({ spec: 'Maker@Spot' }), makeFixture({ spec: 'Maker@Wash' })];
    const plain = makeFixture();
    b.setClass(warm.uuid);
    const truss = new MVRTruss('Front');
    layer.add(a, b, plain, truss);
    const selected = () => scene.getSelectedObjects();
    const select = (...path: string[]) => click(buildViewportContextMenu([], scene, {}), 'Select', ...path);
    expect(outline([find(buildViewportContextMenu([], scene, {}), 'Select')])).toEqual([
      { Select: [{ 'By Layer': ['Rig'] }, { 'By Class': ['Warm'] }, { 'By Fixture Type': ['Maker@Spot', 'Maker@Wash'] }, '-', 'All', 'None'] }
    ]);
    select('By Class', 'Warm');
    expect(selected()).toEqual([b]);
    select('By Fixture Type', 'Maker@Spot');
    expect(selected()).toEqual([a]);
    select('By Layer', 'Rig');
    expect(selected()).toEqual([a, b, plain, truss]);
    select('All');
    expect(selected().map((object: Object3D) => object.type).sort()).toEqual(['MVRFixture', 'MVRFixture', 'MVRFixture', 'MVRTruss']);
    click(buildViewportContextMenu(selected(), scene, {}), 'Deselect All');
    expect(selected()).toEqual([]);
  });

  it('lists focus points depth first with the root included, and nothing without a root', () => {
    const outer = new MVRFocusPoint();
    outer.name = 'Outer';
    const inner = new MVRFocusPoint();
    inner.name = 'Inner';
    const layer = new MVRLayer('L');
    layer.add(inner);
    outer.add(layer);
    expect(focusPointOptions(outer)).toEqual([
      { value: outer.uuid, label: 'Outer' },
      { value: inner.uuid, label: 'Inner' }
    ]);
    expect(focusPointOptions(null)).toEqual([]);
    expect(fixturesAimedAt(undefined, outer.uuid)).toEqual([]);
  });
});
