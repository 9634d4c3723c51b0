import type { Object3D } from 'three';
import { BatchEditCommand, CompoundCommand, ReparentCommand, SetFixtureIdCommand, SetPropertyCommand, type BatchEntry } from '../commands';
import type { EditableColumn } from '../commands/table-column';
import type { OnDirty, UndoableCommand } from '../commands/undoable-command';
import type { SceneManager } from '../core/scene-manager';
import type { MVRFixture } from '../scene-model';
import { notifications } from '$lib/services/notifications.svelte';
import { errorText } from '$lib/services/errors';
import { isColumnEditable, type ObjectColumn, type PatchValue } from '../columns/columns';

type Fields = Record<string, unknown>;

function canWrite(column: ObjectColumn, object: Object3D): column is ObjectColumn & EditableColumn {
  return isColumnEditable(column, object) && typeof column.set === 'function';
}

// The entries that change their object and whose value the column takes; each refusal message
// is shown once.
function writtenEntries(column: ObjectColumn, entries: readonly BatchEntry[]): BatchEntry[] {
  const refusals = new Set<string>();
  const written = entries.filter(({ obj, value }) => {
    if (!canWrite(column, obj) || column.get(obj) === value) return false;
    const message = column.refuses?.(value) ?? null;
    if (message) refusals.add(message);
    return message === null;
  });
  for (const message of refusals) notifications.error(message);
  return written;
}

// Whether the value would change the object, and the column takes it.
function writes(column: ObjectColumn, object: Object3D, value: unknown): column is ObjectColumn & EditableColumn {
  return writtenEntries(column, [{ obj: object, value }]).length > 0;
}

// Writes straight into the object, as an edit of the show when there is one; answers whether
// the value changed.
export function commitCellDirect(sceneManager: SceneManager | null, column: ObjectColumn, object: Object3D, value: unknown): boolean {
  if (!writes(column, object, value)) return false;
  const write = () => column.set(object, value);
  if (sceneManager) sceneManager.objectEdits.edit([object], write);
  else write();
  return true;
}

// One undo step; answers whether a command ran.
export function commitCellThroughHistory(sceneManager: SceneManager, column: ObjectColumn, object: Object3D, value: unknown): boolean {
  return commitCellsThroughHistory(sceneManager, column, [{ obj: object, value }]);
}

// One undo step for a column set on many objects, reported once; only the objects whose value
// changes and that the column takes part. Answers whether a command ran.
export function commitCellsThroughHistory(sceneManager: SceneManager, column: ObjectColumn, entries: readonly BatchEntry[]): boolean {
  const changed = writtenEntries(column, entries);
  if (changed.length === 0) return false;
  const objects = changed.map(({ obj }) => obj);
  sceneManager.history.do(sceneManager.objectEdits.command(objects, (onDirty) => cellsCommand(column as ObjectColumn & EditableColumn, changed, onDirty)));
  return true;
}

// IDs are taken back exactly (text and number), so ID# edits are ID commands under one label.
function cellsCommand(column: ObjectColumn & EditableColumn, entries: BatchEntry[], onDirty: () => void): UndoableCommand {
  if (column.id !== 'fixtureID') return new BatchEditCommand(column, entries, onDirty);
  if (entries.length === 1) return new SetFixtureIdCommand(column, entries[0].obj as MVRFixture, entries[0].value, onDirty);
  const parts = entries.map(({ obj, value }) => new SetFixtureIdCommand(column, obj as MVRFixture, value, () => {}));
  return new CompoundCommand(`Batch set ${column.label} (${entries.length})`, parts, onDirty);
}

export function checkPatchConflict(sceneManager: SceneManager, fixture: Object3D, universe: number, address: number): string | null {
  const holder = sceneManager.patchManager.getOccupancyMap(universe).get(address);
  if (!holder || holder === fixture) return null;
  return `Patch conflict — ${universe}.${address} already in use`;
}

// The layer a cell names: undefined when none was chosen; null, after a toast, when it is gone.
export function chosenLayer(sceneManager: SceneManager, uuid: unknown): Object3D | null | undefined {
  if (uuid === undefined || uuid === null || uuid === '') return undefined;
  const layer = sceneManager.layerManager.getLayers().find((candidate) => candidate.uuid === uuid);
  if (!layer) notifications.error('Layer not found');
  return layer ?? null;
}

const moveToLayer = (sceneManager: SceneManager, object: Object3D, layer: Object3D, onDirty: () => void = () => {}) =>
  new ReparentCommand(object, layer, onDirty, () => sceneManager.layerManager.getActiveLayer());

// Moves the objects not yet directly under the layer as one undo step, labelled as every bulk
// edit; an undo puts each back under its own former parent.
export function commitLayerMovesThroughHistory(sceneManager: SceneManager, column: ObjectColumn, objects: readonly Object3D[], layer: Object3D): boolean {
  const moved = objects.filter((object) => sceneManager.transform.getTrueParent(object) !== layer);
  if (moved.length === 0) return false;
  const label = `Batch set ${column.label} (${moved.length})`;
  const build = (onDirty: () => void) => new CompoundCommand(label, moved.map((object) => moveToLayer(sceneManager, object, layer)), onDirty);
  sceneManager.history.do(sceneManager.objectEdits.command(moved, build));
  return true;
}

const emptyToAbsent = (value: unknown): unknown => (value === '' || value === null ? undefined : value);

// Applies a committed cell value; answers whether the edit took (so the row reports an update).
export function applyCellCommit(
  sceneManager: SceneManager | null | undefined,
  column: ObjectColumn,
  object: Object3D,
  value: unknown,
  useHistory: boolean
): boolean {
  if (!sceneManager) {
    if (column.id !== 'layer') commitCellDirect(null, column, object, value);
    return true;
  }
  switch (column.id) {
    case 'layer':
      return commitLayer(sceneManager, object, value, useHistory);
    case 'class': {
      const next = emptyToAbsent(value);
      if (next === (object as unknown as Fields).classing) return true;
      if (useHistory) sceneManager.history.do(sceneManager.objectEdits.command([object], (onDirty) => new SetPropertyCommand(object, 'classing', next, onDirty)));
      else setReference(sceneManager, object, 'classing', next);
      return true;
    }
    case 'position':
    case 'positionName':
      return setReference(sceneManager, object, 'mvrPosition', emptyToAbsent(value));
    case 'focusPoint':
      return setReference(sceneManager, object, 'focus', emptyToAbsent(value));
    case 'patch':
      return commitPatch(sceneManager, object as MVRFixture, value as PatchValue, useHistory);
    default:
      if (useHistory) commitCellThroughHistory(sceneManager, column, object, value);
      else commitCellDirect(sceneManager, column, object, value);
      return true;
  }
}

// A chosen reference that is already the object's writes nothing.
function setReference(sceneManager: SceneManager, object: Object3D, field: string, next: unknown): boolean {
  const fields = object as unknown as Fields;
  if (next !== fields[field]) sceneManager.objectEdits.edit([object], () => (fields[field] = next));
  return true;
}

function commitLayer(sceneManager: SceneManager, object: Object3D, value: unknown, useHistory: boolean): boolean {
  const layer = chosenLayer(sceneManager, value);
  if (!layer) return layer === undefined;
  if (sceneManager.transform.getTrueParent(object) === layer) return true;
  const edits = sceneManager.objectEdits;
  if (useHistory) sceneManager.history.do(edits.command([object], (onDirty) => moveToLayer(sceneManager, object, layer, onDirty)));
  else
    edits.edit([object], () => {
      layer.attach(object);
      delete object.userData.pendingLayerUuid;
    });
  return true;
}

function commitPatch(sceneManager: SceneManager, fixture: MVRFixture, { universe, address }: PatchValue, useHistory: boolean): boolean {
  if (!useHistory) {
    const conflict = checkPatchConflict(sceneManager, fixture, universe, address);
    if (conflict) {
      notifications.error(conflict);
      return false;
    }
    sceneManager.patchManager.setAddress(fixture, universe, address);
    return true;
  }
  try {
    sceneManager.patchManager.setAddress(fixture, universe, address);
    return true;
  } catch (error) {
    notifications.error(errorText(error));
    return false;
  }
}
