import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import type { MVRFixture } from '../scene-model';
import { chosenLayer, commitCellsThroughHistory, commitLayerMovesThroughHistory } from './cell-commit';
import { columnAppliesTo, getObjectColumn, isColumnEditable, referenceColumnIds, typeOf, type ObjectColumn } from '../columns/columns';
import { clamp, roundTo } from '../columns/numbers';

export type BulkEntry =
  | { kind: 'error'; message: string }
  | { kind: 'patch'; start: { universe: number; address: number } }
  | { kind: 'range'; start: number; end: number }
  | { kind: 'increment'; base: string; startAt: number | null }
  | { kind: 'broadcast'; value: number | string };

const PATCH_ENTRY = /^(\d+)\.(\d+)\+?(\/\d+\.\d+)?$/;
const RANGE_ENTRY = /^(-?\d+(?:\.\d+)?)\/(-?\d+(?:\.\d+)?)$/;

const isNumberColumn = (column: ObjectColumn | undefined): boolean => column?.cellKind === 'number';

// n values evenly from start to end, both ends included: whole numbers (halves round up)
// unless decimals are kept.
export function spreadRange(start: number, end: number, n: number, keepDecimals = false): number[] {
  const value = (t: number) => (1 - t) * start + t * end;
  const values = n === 1 ? [start] : Array.from({ length: n }, (_, k) => value(k / (n - 1)));
  return values.map((v) => (keepDecimals ? roundTo(v, 9) : Math.round(v)));
}

// Number columns keep the decimals of a range unless they hold whole numbers.
const keepsDecimals = (column: ObjectColumn): boolean => column.cellKind === 'number' && !column.wholeNumbers;

export function parseBulkText(text: string, columnId: string): BulkEntry {
  const entry = text.trim();
  const column = getObjectColumn(columnId);
  const label = column?.label ?? columnId;
  if (columnId === 'patch') {
    const match = PATCH_ENTRY.exec(entry);
    if (!match) return { kind: 'error', message: 'Invalid patch — use universe.address (e.g. 1.5)' };
    return { kind: 'patch', start: { universe: Math.max(1, Number(match[1])), address: clamp(Number(match[2]), 1, 512) } };
  }
  if (column && (column.cellKind === 'color' || referenceColumnIds.has(column.id))) {
    return { kind: 'error', message: `${label} cannot be typed — pick a value from the list` };
  }
  const range = RANGE_ENTRY.exec(entry);
  if (range) return { kind: 'range', start: Number(range[1]), end: Number(range[2]) };
  if (entry.endsWith('+')) {
    const base = entry.slice(0, -1);
    const n = Number.parseInt(base, 10);
    const startAt = String(n) === base ? n : null;
    if (isNumberColumn(column) && startAt === null) {
      return { kind: 'error', message: `${label} is numeric — start the increment with a number (e.g. 101+)` };
    }
    return { kind: 'increment', base, startAt };
  }
  if (isNumberColumn(column)) {
    const value = entry === '' ? Number.NaN : Number(entry);
    if (!Number.isFinite(value)) return { kind: 'error', message: `${label} is numeric — "${entry}" is not a number` };
    return { kind: 'broadcast', value };
  }
  return { kind: 'broadcast', value: entry };
}

function targetsOf(column: ObjectColumn, objects: readonly Object3D[]): Object3D[] {
  return objects.filter((object) => columnAppliesTo(column, object) && isColumnEditable(column, object));
}

export function applyBulkEdit(
  sceneManager: SceneManager,
  column: ObjectColumn,
  objects: readonly Object3D[],
  entry: BulkEntry
): void {
  const targets = targetsOf(column, objects);
  if (targets.length === 0 || entry.kind === 'error') return;
  // Every value of the run is one undo step.
  const commit = (valueOf: (k: number) => unknown, count = targets.length) =>
    commitCellsThroughHistory(sceneManager, column, targets.slice(0, count).map((obj, k) => ({ obj, value: valueOf(k) })));
  switch (entry.kind) {
    case 'broadcast':
      commit(() => entry.value);
      break;
    case 'increment':
      commit((k) => (entry.startAt !== null ? entry.startAt + k : `${entry.base} ${k + 1}`));
      break;
    case 'range': {
      const values = spreadRange(entry.start, entry.end, targets.length, keepsDecimals(column));
      commit((k) => values[k]);
      break;
    }
    case 'patch': {
      const fixtures = targets.filter((object) => typeOf(object) === 'MVRFixture') as MVRFixture[];
      sceneManager.patchManager.autoPatch(fixtures, entry.start.universe, entry.start.address, { withNumbering: false });
      break;
    }
  }
}

// A reference value chosen for a run is one undo step, as every bulk edit.
export function applyBulkReference(
  sceneManager: SceneManager,
  column: ObjectColumn,
  objects: readonly Object3D[],
  value: string | undefined
): void {
  const targets = targetsOf(column, objects);
  if (targets.length === 0) return;
  if (column.id === 'layer') {
    const layer = chosenLayer(sceneManager, value);
    if (!layer) return;
    commitLayerMovesThroughHistory(sceneManager, column, targets, layer);
  } else {
    commitCellsThroughHistory(sceneManager, column, targets.map((obj) => ({ obj, value: value || undefined })));
  }
}
