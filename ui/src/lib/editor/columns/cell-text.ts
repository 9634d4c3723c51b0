import type { Object3D } from 'three';
import { isPatchValue, referenceColumnIds, type ObjectColumn } from './columns';
import { getLayerUuid } from '../scene-model/hierarchy';
import { oncePerPass } from './flush-cache';
import { formatRounded } from './numbers';

export interface ColumnOption {
  value: string;
  label: string;
}

export type ReferenceMode = 'blank' | 'warn';

// What the texts of reference columns read of the open show: the objects they name, an
// object's parent in the show (not the gizmo's temporary group) and the position it takes from
// its truss. The scene manager answers all of it.
export interface ColumnLookups {
  readonly layersList: readonly Object3D[];
  readonly classesList: readonly Object3D[];
  readonly positionsList: readonly Object3D[];
  readonly transform: { readonly getTrueParent: (object: Object3D) => Object3D };
  traverse(visit: (node: Object3D) => void): void;
  getEffectivePositionUuid(object: Object3D): string | undefined;
}
export type CellTextResolver = (column: ObjectColumn, object: Object3D) => string;

const isEmpty = (value: unknown): boolean => value === undefined || value === null || value === '';

// The text of a value in print and in 3D labels.
export function formatColumnValue(column: ObjectColumn, value: unknown): string {
  if (isEmpty(value)) return '';
  if (column.cellKind === 'patch' && isPatchValue(value)) {
    return `${value.universe}.${String(value.address).padStart(3, '0')}`;
  }
  if (column.cellKind === 'color' && typeof value === 'object') {
    const { x, y, Y } = value as { x: number; y: number; Y: number };
    return `xyY(${x.toFixed(3)}, ${y.toFixed(3)}, ${Y.toFixed(3)})`;
  }
  if (column.id === 'gdtfWeight') return `${value} kg`;
  if (column.id === 'gdtfPower') return `${value} W`;
  return String(value);
}

// The modes of the object's loaded fixture type.
export function getFixtureModes(object: Object3D): string[] {
  const model = object.children.find(
    (child) => child.userData?.isGDTFFixture === true && Array.isArray(child.userData.fixtureData?.modes)
  );
  if (!model) return [];
  return (model.userData.fixtureData.modes as unknown[])
    .map((mode) => (typeof mode === 'string' ? mode : String((mode as { name?: unknown })?.name ?? '')))
    .filter((name) => name !== '');
}

const optionsOf = (nodes: readonly Object3D[]): ColumnOption[] => nodes.map((node) => ({ value: node.uuid, label: node.name }));

function focusPointOptions(lookups: ColumnLookups): ColumnOption[] {
  return oncePerPass(lookups, 'focusPoints', () => {
    const found: Object3D[] = [];
    lookups.traverse((node) => {
      if (node.type === 'MVRFocusPoint') found.push(node);
    });
    return optionsOf(found);
  });
}

function referenceOptions(column: ObjectColumn, lookups: ColumnLookups): ColumnOption[] {
  switch (column.id) {
    case 'layer':
      return optionsOf(lookups.layersList);
    case 'class':
      return optionsOf(lookups.classesList);
    case 'position':
    case 'positionName':
      return optionsOf(lookups.positionsList);
    case 'focusPoint':
      return focusPointOptions(lookups);
    default:
      return [];
  }
}

export function getColumnOptions(column: ObjectColumn, lookups?: ColumnLookups | null, object?: Object3D | null): ColumnOption[] {
  if (column.id === 'gdtfMode') return object ? getFixtureModes(object).map((mode) => ({ value: mode, label: mode })) : [];
  return lookups ? referenceOptions(column, lookups) : [];
}

// Labels by uuid for one reference column, shared by every cell of one pass.
function referenceLabels(column: ObjectColumn, lookups: ColumnLookups): Map<string, string> {
  const key = column.id === 'positionName' ? 'position' : column.id;
  return oncePerPass(lookups, `labels:${key}`, () => {
    return new Map(referenceOptions(column, lookups).map((option) => [option.value, option.label]));
  });
}

// A layer seen through the gizmo's temporary group: the object's own parent counts.
export function layerUuidOf(lookups: ColumnLookups, object: Object3D): string | undefined {
  const { getTrueParent } = lookups.transform;
  const parent = getTrueParent(object);
  return parent === object ? undefined : getLayerUuid(parent, getTrueParent);
}

function referenceValue(column: ObjectColumn, object: Object3D, lookups: ColumnLookups): unknown {
  if (column.id === 'positionName') return lookups.getEffectivePositionUuid(object);
  if (column.id === 'layer') return layerUuidOf(lookups, object);
  return column.get(object);
}

const danglingText = (uuid: string, mode: ReferenceMode): string => (mode === 'warn' ? `⚠ ${uuid.slice(0, 8)}` : '');

// The referenced object's name; undefined where the caller keeps its own rule.
export function resolveReferenceText(
  column: ObjectColumn,
  object: Object3D,
  lookups: ColumnLookups | null | undefined,
  mode: ReferenceMode
): string | undefined {
  if (!lookups || !referenceColumnIds.has(column.id)) return undefined;
  const value = referenceValue(column, object, lookups);
  if (isEmpty(value)) return '';
  const uuid = String(value);
  return referenceLabels(column, lookups).get(uuid) ?? danglingText(uuid, mode);
}

export function makeCellTextResolver(lookups: ColumnLookups | null | undefined, mode: ReferenceMode = 'blank'): CellTextResolver {
  return (column, object) => resolveReferenceText(column, object, lookups, mode) ?? formatColumnValue(column, column.get(object));
}

// The text of a cell on screen while it is not being edited.
export function cellDisplayText(column: ObjectColumn, object: Object3D, lookups?: ColumnLookups | null): string {
  const reference = resolveReferenceText(column, object, lookups, 'warn');
  if (reference !== undefined) return reference === '' ? '—' : reference;
  const value = column.get(object);
  if (value === undefined || value === null) return '—';
  if (isPatchValue(value)) return `${value.universe || 1}.${value.address || 1}`;
  if (typeof value === 'number') return formatRounded(value, 2);
  if (typeof value === 'object') return JSON.stringify(value);
  if (column.cellKind === 'select') {
    const option = getColumnOptions(column, lookups, object).find((candidate) => candidate.value === value);
    if (option) return option.label;
  }
  return String(value);
}
