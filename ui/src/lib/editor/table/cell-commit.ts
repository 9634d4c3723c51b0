import type { Object3D } from 'three';
import { BatchEditCommand, CompoundCommand, ReparentCommand, SetFixtureIdCommand, SetPropertyCommand, type BatchEntry } from '../commands';
import type { EditableColumn } from '../commands/table-column';
import type { OnDirty, UndoableCommand } from '../commands/undoable-command';
import type { SceneManager } from '../core/scene-manager';
import type { MVRFixture } from '../scene-model';
import { notifications } from '$lib/services/notifications.svelte';
import { errorText } from '$lib/services/errors';
import { isColumnEditable, type ObjectColumn, type PatchValue } from '../columns/columns';
import { showChange, type ShowChange } from '../managers/show-change';
import { placementColumnIds } from './placement-columns';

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

// Columns whose value is drawn: a colour, a truss's model, the layer or class that colour it.
const drawnColumnIds: ReadonlySet<string> = new Set(['color', 'trussLength', 'layer', 'class']);

// What writing the column's value into the objects changed: their place, their drawing, or
// only what they store (names, IDs, patch, references).
export function columnChange(columnId: string, objects: Iterable<Object3D>): ShowChange {
  if (placementColumnIds.has(columnId)) return showChange.moved(objects);
  return drawnColumnIds.has(columnId) ? showChange.drawn(objects) : showChange.stored(objects);
}

// Writes straight into the object; answers whether the value changed.
export function commitCellDirect(column: ObjectColumn, object: Object3D, value: unknown, onChange?: () => void): boolean {
  if (!writes(column, object, value)) return false;
  column.set(object, value);
  onChange?.();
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
  // The edit and its undo and redo tell what they changed of the edited objects.
  const onChange: OnDirty = (objects) => {
    if (column.id === 'class') recolourByClass(sceneManager, objects);
    sceneManager.files.markDirty(columnChange(column.id, objects));
  };
  sceneManager.history.do(cellsCommand(column as ObjectColumn & EditableColumn, changed, onChange));
  return true;
}

// IDs are taken back exactly (text and number), so ID# edits are ID commands under one label.
function cellsCommand(column: ObjectColumn & EditableColumn, entries: BatchEntry[], onDirty: OnDirty): UndoableCommand {
  if (column.id !== 'fixtureID') return new BatchEditCommand(column, entries, onDirty);
  const parts = entries.map(({ obj, value }) => new SetFixtureIdCommand(column, obj as MVRFixture, value, onDirty));
  return parts.length === 1 ? parts[0] : new CompoundCommand(`Batch set ${column.label} (${entries.length})`, parts);
}

export function checkPatchConflict(sceneManager: SceneManager, fixture: Object3D, universe: number, address: number): string | null {
  const holder = sceneManager.patchManager.getOccupancyMap(universe).get(address);
  if (!holder || holder === fixture) return null;
  return `Patch conflict — ${universe}.${address} already in use`;
}

// Colours follow the classes while the scene is coloured by class.
function recolourByClass(sceneManager: SceneManager, objects: Object3D[]): void {
  if (sceneManager.getColorSource() === 'class') sceneManager.applyColors(objects);
}

// The layer a cell names: undefined when none was chosen; null, after a toast, when it is gone.
export function chosenLayer(sceneManager: SceneManager, uuid: unknown): Object3D | null | undefined {
  if (uuid === undefined || uuid === null || uuid === '') return undefined;
  const layer = sceneManager.layerManager.getLayers().find((candidate) => candidate.uuid === uuid);
  if (!layer) notifications.error('Layer not found');
  return layer ?? null;
}

// The moved objects coloured as their new layer says.
const layerRecolour = (sceneManager: SceneManager): OnDirty => (objects) => {
  sceneManager.applyColors(objects);
  sceneManager.files.markDirty(showChange.drawn(objects));
};

const moveToLayer = (sceneManager: SceneManager, object: Object3D, layer: Object3D, onDirty: OnDirty) =>
  new ReparentCommand(object, layer, onDirty, () => sceneManager.layerManager.getActiveLayer());

// Moves the objects not yet directly under the layer as one undo step, labelled as every bulk
// edit; an undo puts each back under its own former parent.
export function commitLayerMovesThroughHistory(sceneManager: SceneManager, column: ObjectColumn, objects: readonly Object3D[], layer: Object3D): boolean {
  const moved = objects.filter((object) => sceneManager.transform.getTrueParent(object) !== layer);
  if (moved.length === 0) return false;
  const recolour = layerRecolour(sceneManager);
  const parts = moved.map((object) => moveToLayer(sceneManager, object, layer, recolour));
  sceneManager.history.do(new CompoundCommand(`Batch set ${column.label} (${moved.length})`, parts));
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
    if (column.id !== 'layer') commitCellDirect(column, object, value);
    return true;
  }
  const markDirty = () => sceneManager.files.markDirty(columnChange(column.id, [object]));
  const fields = object as unknown as Fields;
  switch (column.id) {
    case 'layer':
      return commitLayer(sceneManager, object, value, useHistory);
    case 'class': {
      const recolour = () => {
        recolourByClass(sceneManager, [object]);
        markDirty();
      };
      const next = emptyToAbsent(value);
      if (next === fields.classing) return true;
      if (useHistory) sceneManager.history.do(new SetPropertyCommand(object, 'classing', next, recolour));
      else {
        fields.classing = next;
        recolour();
      }
      return true;
    }
    case 'position':
    case 'positionName':
      return setReference(fields, 'mvrPosition', value, markDirty);
    case 'focusPoint':
      return setReference(fields, 'focus', value, markDirty);
    case 'patch':
      return commitPatch(sceneManager, object as MVRFixture, value as PatchValue, useHistory);
    default:
      if (useHistory) commitCellThroughHistory(sceneManager, column, object, value);
      else commitCellDirect(column, object, value, markDirty);
      return true;
  }
}

// A chosen reference that is already the object's writes nothing.
function setReference(fields: Fields, field: string, value: unknown, markDirty: () => void): boolean {
  const next = emptyToAbsent(value);
  if (next === fields[field]) return true;
  fields[field] = next;
  markDirty();
  return true;
}

function commitLayer(sceneManager: SceneManager, object: Object3D, value: unknown, useHistory: boolean): boolean {
  const layer = chosenLayer(sceneManager, value);
  if (!layer) return layer === undefined;
  if (sceneManager.transform.getTrueParent(object) === layer) return true;
  const recolour = layerRecolour(sceneManager);
  if (useHistory) {
    sceneManager.history.do(moveToLayer(sceneManager, object, layer, recolour));
  } else {
    layer.attach(object);
    delete object.userData.pendingLayerUuid;
    recolour([object]);
  }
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
