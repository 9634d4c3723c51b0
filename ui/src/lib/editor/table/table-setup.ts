import type { Object3D } from 'three';
import { collectOfType, getLayerUuid, rawParent, type ChildrenOf } from '../scene-model/hierarchy';
import type { CellTextResolver } from '../columns/cell-text';
import {
  getObjectColumn,
  isPatchValue,
  isSceneObject,
  objectColumns,
  referenceColumnIds,
  typeOf,
  type ObjectColumn,
  type PatchValue
} from '../columns/columns';
import type { FilterExpression, FilterOp, SortKey, TableFilters, TableSetup } from '../show-document/records/table-setups';

export type ValueType = 'number' | 'patch' | 'text';

export interface LayerGroup {
  layerName: string;
  layerColor: string;
  items: Object3D[];
}

export interface SetupTable {
  groupedByLayer: boolean;
  groups: LayerGroup[];
}

export interface TreeAccess {
  getDisplayChildren(object: Object3D): Object3D[];
  isHelper(object: Object3D): boolean;
  // The names reference cells show, which their columns sort by.
  referenceText?: CellTextResolver;
}

export const DEFAULT_LAYER_COLOR = '#3b82f6';

export function defaultTableSetup(): TableSetup {
  return { id: 'default', name: 'All Objects', visibleColumnIds: objectColumns.map((c) => c.id), sort: [], filters: {} };
}

export const filterOperators: readonly { op: FilterOp; label: string; types: readonly ValueType[] }[] = [
  { op: 'eq', label: '=', types: ['number', 'patch', 'text'] },
  { op: 'neq', label: '≠', types: ['number', 'patch', 'text'] },
  { op: 'lt', label: '<', types: ['number', 'patch'] },
  { op: 'lte', label: '≤', types: ['number', 'patch'] },
  { op: 'gt', label: '>', types: ['number', 'patch'] },
  { op: 'gte', label: '≥', types: ['number', 'patch'] },
  { op: 'contains', label: 'contains', types: ['text'] },
  { op: 'not-contains', label: 'not contains', types: ['text'] },
  { op: 'empty', label: 'is empty', types: ['number', 'patch', 'text'] },
  { op: 'not-empty', label: 'is not empty', types: ['number', 'patch', 'text'] }
];

const NUMERIC_READONLY = new Set(['gdtfWeight', 'gdtfPower', 'gdtfPowerFactor']);

export function valueTypeOf(columnId: string): ValueType {
  const column = getObjectColumn(columnId);
  if (NUMERIC_READONLY.has(columnId) || column?.cellKind === 'number') return 'number';
  return column?.cellKind === 'patch' ? 'patch' : 'text';
}

const isEmptyValue = (value: unknown): boolean => value === undefined || value === null || value === '';

// A whole number of at least 1, or null.
function wholeAtLeastOne(text: string): number | null {
  if (!/^\d+$/.test(text)) return null;
  const n = Number(text);
  return n >= 1 ? n : null;
}

export function parsePatchFilterValue(text: string): PatchValue | null {
  const parts = text.trim().split('.');
  if (parts.length > 2) return null;
  const universe = wholeAtLeastOne(parts[0]);
  if (universe === null) return null;
  if (parts.length < 2 || parts[1] === '') return { universe, address: 1 };
  const address = wholeAtLeastOne(parts[1]);
  return address === null ? null : { universe, address };
}

const readNumber = (text: string): number | null => {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
};

export function isActiveFilter(expression: FilterExpression): boolean {
  if (!getObjectColumn(expression.columnId)) return false;
  if (expression.op === 'empty' || expression.op === 'not-empty') return true;
  const value = String(expression.value ?? '').trim();
  if (value === '') return false;
  const type = valueTypeOf(expression.columnId);
  if (type === 'number') return readNumber(value) !== null;
  if (type === 'patch') return parsePatchFilterValue(value) !== null;
  return true;
}

const passesMissing = (op: FilterOp): boolean => op === 'neq' || op === 'not-contains';

function testDifference(op: FilterOp, d: number): boolean {
  switch (op) {
    case 'eq': return d === 0;
    case 'neq': return d !== 0;
    case 'lt': return d < 0;
    case 'lte': return d <= 0;
    case 'gt': return d > 0;
    case 'gte': return d >= 0;
    default: return true;
  }
}

function matchText(op: FilterOp, value: string, target: string): boolean {
  const a = value.toLowerCase();
  const b = target.trim().toLowerCase();
  switch (op) {
    case 'contains': return a.includes(b);
    case 'not-contains': return !a.includes(b);
    case 'eq': return a === b;
    case 'neq': return a !== b;
    default: return testDifference(op, compareDotted(a, b));
  }
}

const printedPatch = (patch: PatchValue): string => `${patch.universe}.${String(patch.address).padStart(3, '0')}`;

export function matchesExpression(object: Object3D, expression: FilterExpression): boolean {
  const column = getObjectColumn(expression.columnId);
  if (!column) return true;
  const value = column.get(object);
  const { op } = expression;
  if (op === 'empty') return isEmptyValue(value);
  if (op === 'not-empty') return !isEmptyValue(value);
  const type = valueTypeOf(expression.columnId);
  if (type === 'number') {
    const target = readNumber(expression.value) as number;
    const own = typeof value === 'number' ? value : isEmptyValue(value) ? null : readNumber(String(value));
    if (own === null || !Number.isFinite(own)) return passesMissing(op);
    return testDifference(op, own - target);
  }
  if (type === 'patch') {
    if (!isPatchValue(value) || !value.address) return passesMissing(op);
    if (op === 'contains' || op === 'not-contains') return matchText(op, printedPatch(value), expression.value);
    return testDifference(op, compareValues(value, parsePatchFilterValue(expression.value)));
  }
  if (isEmptyValue(value)) return passesMissing(op);
  return matchText(op, String(value), expression.value);
}

const nonEmpty = <T>(list: T[] | undefined): list is T[] => Array.isArray(list) && list.length > 0;

export function matchesFilters(object: Object3D, filters: TableFilters | null | undefined, layerUuid?: string | null): boolean {
  if (!filters) return true;
  if (nonEmpty(filters.typeIn) && !filters.typeIn.includes(typeOf(object))) return false;
  if (nonEmpty(filters.layerIdsIn)) {
    const layer = layerUuid !== undefined ? layerUuid : object.parent ? getLayerUuid(object.parent, rawParent) : undefined;
    if (!layer || !filters.layerIdsIn.includes(layer)) return false;
  }
  if (nonEmpty(filters.classIdsIn)) {
    const classing = (object as unknown as { classing?: string }).classing;
    if (!classing || !filters.classIdsIn.includes(classing)) return false;
  }
  return (filters.advanced ?? []).every((expression) => !isActiveFilter(expression) || matchesExpression(object, expression));
}

export function hasActiveFilters(filters: TableFilters | null | undefined): boolean {
  if (!filters) return false;
  return (
    nonEmpty(filters.typeIn) ||
    nonEmpty(filters.layerIdsIn) ||
    nonEmpty(filters.classIdsIn) ||
    (filters.advanced ?? []).some(isActiveFilter)
  );
}

const collator = new Intl.Collator();
const numericPart = (part: string): boolean => part !== '' && Number.isFinite(Number(part));

function compareDotted(a: string, b: string): number {
  const left = a.split('.');
  const right = b.split('.');
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const x = left[i] ?? '';
    const y = right[i] ?? '';
    const order = numericPart(x) && numericPart(y) ? Number(x) - Number(y) : collator.compare(x, y);
    if (order !== 0) return order;
  }
  return 0;
}

export function compareValues(a: unknown, b: unknown): number {
  const aMissing = a === undefined || a === null;
  const bMissing = b === undefined || b === null;
  if (aMissing || bMissing) return aMissing === bMissing ? 0 : aMissing ? 1 : -1;
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  if (isPatchValue(a) && isPatchValue(b)) return a.universe - b.universe || a.address - b.address;
  if (typeof a === 'object' && typeof b === 'object') return 0;
  return compareDotted(String(a), String(b));
}

// A reference column sorts by the name its cell shows (when a resolver is given), others by value.
function sortValue(column: ObjectColumn, object: Object3D, referenceText?: CellTextResolver): unknown {
  if (!referenceText || !referenceColumnIds.has(column.id)) return column.get(object);
  const text = referenceText(column, object);
  return text === '' ? undefined : text;
}

export function stableSort(
  objects: readonly Object3D[],
  keys: readonly SortKey[] | null | undefined,
  referenceText?: CellTextResolver
): Object3D[] {
  if (!keys || keys.length === 0) return [...objects];
  const resolved = keys.map((key) => ({ column: getObjectColumn(key.columnId), sign: key.direction === 'desc' ? -1 : 1 }));
  const rows = objects.map((object, index) => ({
    object,
    index,
    values: resolved.map(({ column }) => (column ? sortValue(column, object, referenceText) : undefined))
  }));
  rows.sort((x, y) => {
    for (let k = 0; k < resolved.length; k++) {
      if (!resolved[k].column) continue;
      const order = compareValues(x.values[k], y.values[k]);
      if (order !== 0) return order * resolved[k].sign;
    }
    return x.index - y.index;
  });
  return rows.map((row) => row.object);
}

const isContainer = (object: Object3D): boolean => object.type === 'MVRLayer' || object.type === 'MVRGroupObject';

// Layers and groups always pass: the objects inside them are filtered where they are.
export function filterAndSortTop(
  objects: readonly Object3D[],
  setup: Pick<TableSetup, 'filters' | 'sort'>,
  referenceText?: CellTextResolver
): Object3D[] {
  const passing = objects.filter((object) => isContainer(object) || matchesFilters(object, setup.filters));
  return stableSort(passing, setup.sort, referenceText);
}

export function flattenFiltered(
  roots: readonly Object3D[],
  filters: TableFilters | null | undefined,
  sort: readonly SortKey[] | null | undefined,
  childrenOf: ChildrenOf,
  referenceText?: CellTextResolver
): Object3D[] {
  const listed: Object3D[] = [];
  const typeIn = filters?.typeIn ?? [];
  const visit = (node: Object3D, layerUuid: string | null): void => {
    if (!isSceneObject(node)) return;
    if (isContainer(node)) {
      if (typeIn.includes(node.type) && matchesFilters(node, filters, layerUuid)) listed.push(node);
      const inner = node.type === 'MVRLayer' ? node.uuid : layerUuid;
      for (const child of childrenOf(node)) visit(child, inner);
    } else if (matchesFilters(node, filters, layerUuid)) {
      listed.push(node);
    }
  };
  for (const root of roots) visit(root, root.parent ? (getLayerUuid(root.parent, rawParent) ?? null) : null);
  return stableSort(listed, sort, referenceText);
}

// Every layer of the tree, nested ones included, in tree order.
export function layersOfTree(roots: readonly Object3D[], childrenOf: ChildrenOf): Object3D[] {
  return collectOfType(roots, 'MVRLayer', childrenOf, isContainer);
}

// The root's children as tables list them: no helpers, positions or classes.
export function topLevelObjects(root: Object3D, access: TreeAccess): Object3D[] {
  return access
    .getDisplayChildren(root)
    .filter((child) => !access.isHelper(child) && child.type !== 'MVRPosition' && child.type !== 'MVRClass');
}

export function buildSetupTable(root: Object3D, setup: TableSetup, access: TreeAccess): SetupTable {
  const { referenceText } = access;
  const top = filterAndSortTop(topLevelObjects(root, access), setup, referenceText);
  if (hasActiveFilters(setup.filters)) {
    const items = flattenFiltered(top, setup.filters, setup.sort, access.getDisplayChildren, referenceText);
    return { groupedByLayer: false, groups: [{ layerName: '', layerColor: '', items }] };
  }
  const groups: LayerGroup[] = [];
  let unassigned: LayerGroup | null = null;
  const addLayer = (layer: Object3D, path: string): void => {
    const children = access.getDisplayChildren(layer);
    const items = children.filter((child) => isSceneObject(child) && child.type !== 'MVRLayer');
    groups.push({
      layerName: path,
      layerColor: layer.userData.layerColor || DEFAULT_LAYER_COLOR,
      items: stableSort(items, setup.sort, referenceText)
    });
    const childLayers = stableSort(children.filter((child) => child.type === 'MVRLayer'), setup.sort, referenceText);
    for (const child of childLayers) addLayer(child, `${path} / ${layerName(child)}`);
  };
  for (const object of top) {
    if (object.type === 'MVRLayer') addLayer(object, layerName(object));
    else (unassigned ??= { layerName: 'Unassigned', layerColor: '#6b7280', items: [] }).items.push(object);
  }
  if (unassigned) groups.push(unassigned);
  return { groupedByLayer: true, groups };
}

const layerName = (layer: Object3D): string => layer.name || 'Unnamed Layer';
