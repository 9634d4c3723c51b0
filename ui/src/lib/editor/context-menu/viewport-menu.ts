import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { getGroupDisplayName, MVRFixture } from '../scene-model';
import { notifications } from '$lib/services/notifications.svelte';
import { focusPointOptions } from './focus-points';
import { action, separator, submenu, type ContextMenuItem } from './menu-items';
import { patchFixturesInRow, patchNextMessage } from './patch-next';
import { buildSelectSubmenu } from './select-submenu';

export interface ViewportMenuHandlers {
  focusCamera?: () => void;
  openObjectProperties?: (object: Object3D) => void;
  onGroupSelection?: (uuids: string[]) => void;
  onArmDistributePick?: () => void;
  onArmDistributeBetweenPick?: () => void;
  onSwitchFixtureType?: (fixtures: MVRFixture[]) => void;
}

function trussesOf(scene: Object3D): Object3D[] {
  const trusses: Object3D[] = [];
  scene.traverse((node) => {
    if (node.type === 'MVRTruss') trusses.push(node);
  });
  return trusses;
}

// Patches the fixtures in a row through the undo history and reports where they went.
export function patchNext(fixtures: MVRFixture[], scene: SceneManager): void {
  const result = patchFixturesInRow(fixtures, scene.patchManager);
  if (result) notifications.success(patchNextMessage(result));
}

function setFocus(scene: SceneManager, fixtures: MVRFixture[], uuid: string | undefined): void {
  const changed = fixtures.filter((fixture) => fixture.focus !== uuid);
  if (changed.length > 0) scene.objectEdits.edit(changed, () => changed.forEach((fixture) => fixture.setFocus(uuid)));
}

function focusItem(scene: SceneManager, fixtures: MVRFixture[]): ContextMenuItem {
  return submenu('Assign to Focus Point', [
    action('— None —', () => setFocus(scene, fixtures, undefined)),
    ...focusPointOptions(scene).map(({ value, label }) => action(label, () => setFocus(scene, fixtures, value)))
  ]);
}

function trussItems(scene: SceneManager, fixtures: MVRFixture[], handlers: ViewportMenuHandlers): ContextMenuItem[] {
  const trusses = trussesOf(scene);
  const rigging = scene.riggingManager;
  const items: ContextMenuItem[] = [];
  if (trusses.length > 0) {
    const attach = (truss: Object3D) => () => scene.gatherChanges(() => fixtures.forEach((fixture) => rigging.attach(fixture, truss)));
    items.push(submenu('Attach to Truss', trusses.map((truss) => action(truss.name, attach(truss)))));
    const picks: ContextMenuItem[] = [];
    if (handlers.onArmDistributePick) picks.push(action('Full Length', handlers.onArmDistributePick));
    if (handlers.onArmDistributeBetweenPick) picks.push(action('Between Two Points', handlers.onArmDistributeBetweenPick));
    if (picks.length > 0) items.push(submenu('Distribute on Truss', picks));
  }
  const detach = () => scene.gatherChanges(() => fixtures.forEach((fixture) => rigging.detach(fixture)));
  items.push(action('Detach from Truss', detach, !fixtures.some((fixture) => fixture.rigging)));
  return items;
}

function groupItems(scene: SceneManager, fixtures: MVRFixture[], onGroupSelection?: (uuids: string[]) => void): ContextMenuItem[] {
  const uuids = fixtures.map((fixture) => fixture.uuid);
  const groups = scene.groupManager.getGroups();
  const items = [
    submenu('Add to Group', [
      action('New Group…', () => scene.createGroup(`Group ${groups.length + 1}`, uuids)),
      ...groups.map((group) => action(getGroupDisplayName(group), () => scene.addToGroup(group.uuid, uuids)))
    ])
  ];
  const enclosing = fixtures.map((fixture) => scene.groupManager.getGroupForObject(fixture.uuid));
  const holding = [...new Set(enclosing.filter((group) => group !== null))];
  if (holding.length > 0) {
    const remove = (group: Object3D) => action(getGroupDisplayName(group), () => scene.removeFromGroup(group.uuid, uuids));
    items.push(submenu('Remove from Group', holding.map(remove)));
  }
  if (onGroupSelection && fixtures.length >= 2) items.push(action('Group Selection', () => onGroupSelection(uuids)));
  const shared = enclosing[0];
  if (fixtures.length >= 2 && shared && enclosing.every((group) => group === shared)) {
    items.push(action('Ungroup', () => scene.ungroup(shared.uuid)));
  }
  return items;
}

// The fixtures' part of the menu: focus, patch, fixture type, grouping and trusses.
function fixtureItems(scene: SceneManager, fixtures: MVRFixture[], handlers: ViewportMenuHandlers): ContextMenuItem[] {
  const items = [focusItem(scene, fixtures), action('Patch Next', () => patchNext(fixtures, scene))];
  const { onSwitchFixtureType } = handlers;
  if (onSwitchFixtureType) items.push(action('Switch Fixture Type…', () => onSwitchFixtureType(fixtures)));
  items.push(...groupItems(scene, fixtures, handlers.onGroupSelection), ...trussItems(scene, fixtures, handlers), separator);
  return items;
}

// The right-click menu of the 3D view, built from the selection at the moment of the click.
export function buildViewportContextMenu(
  selection: Object3D[],
  scene: SceneManager,
  handlers: ViewportMenuHandlers
): ContextMenuItem[] {
  const fixtures = selection.filter((object): object is MVRFixture => object.type === 'MVRFixture');
  const items: ContextMenuItem[] = [action('Focus Camera on Selection', () => handlers.focusCamera?.(), selection.length === 0)];
  const { openObjectProperties } = handlers;
  if (selection.length === 1 && openObjectProperties) {
    items.push(action('Object Properties', () => openObjectProperties(selection[0])));
  }
  items.push(separator);
  if (fixtures.length > 0) items.push(...fixtureItems(scene, fixtures, handlers));
  items.push(
    submenu('Select', buildSelectSubmenu(scene)),
    separator,
    action('Deselect All', () => scene.selection.clearSelection(), selection.length === 0)
  );
  return items;
}
