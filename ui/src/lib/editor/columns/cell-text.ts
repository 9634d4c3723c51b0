import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { isPatchValue, referenceColumnIds, type ObjectColumn } from './columns';
import { getLayerUuid } from '../scene-model/hierarchy';
import { oncePerPass } from './flush-cache';
import { formatRounded } from './numbers';

export interface ColumnOption {
  value: string;
  label: string;
}

export type ReferenceMode = 'blank' | 'warn';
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

const optionsOf = (nodes: Object3D[]): ColumnOption[] => nodes.map((node) => ({ value: node.uuid, label: node.name }));

function focusPointOptions(sceneManager: SceneManager): ColumnOption[] {
  return oncePerPass(sceneManager, 'focusPoints', () => {
    const found: Object3D[] = [];
    sceneManager.traverse((node) => {
      if (node.type === 'MVRFocusPoint') found.push(node);
    });
    return optionsOf(found);
  });
}

function referenceOptions(column: ObjectColumn, sceneManager: SceneManager): ColumnOption[] {
  switch (column.id) {
    case 'layer':
      return optionsOf(sceneManager.layerManager.getLayers());
    case 'class':
      return optionsOf(sceneManager.classManager.getClasses());
    case 'position':
    case 'positionName':
      return optionsOf(sceneManager.positionManager.getPositions());
    case 'focusPoint':
      return focusPointOptions(sceneManager);
    default:
      return [];
  }
}

export function getColumnOptions(column: ObjectColumn, sceneManager?: SceneManager | null, object?: Object3D | null): ColumnOption[] {
  if (column.id === 'gdtfMode') return object ? getFixtureModes(object).map((mode) => ({ value: mode, label: mode })) : [];
  return sceneManager ? referenceOptions(column, sceneManager) : [];
}

// Labels by uuid for one reference column, shared by every cell of one pass.
function referenceLabels(column: ObjectColumn, sceneManager: SceneManager): Map<string, string> {
  const key = column.id === 'positionName' ? 'position' : column.id;
  return oncePerPass(sceneManager, `labels:${key}`, () => {
    return new Map(referenceOptions(column, sceneManager).map((option) => [option.value, option.label]));
  });
}

// A layer seen through the gizmo's temporary group: the object's own parent counts.
export function layerUuidOf(sceneManager: SceneManager, object: Object3D): string | undefined {
  const { getTrueParent } = sceneManager.transform;
  const parent = getTrueParent(object);
  return parent === object ? undefined : getLayerUuid(parent, getTrueParent);
}

function referenceValue(column: ObjectColumn, object: Object3D, sceneManager: SceneManager): unknown {
  if (column.id === 'positionName') return sceneManager.getEffectivePositionUuid(object);
  if (column.id === 'layer') return layerUuidOf(sceneManager, object);
  return column.get(object);
}

const danglingText = (uuid: string, mode: ReferenceMode): string => (mode === 'warn' ? `⚠ ${uuid.slice(0, 8)}` : '');

// The referenced object's name; undefined where the caller keeps its own rule.
export function resolveReferenceText(
  column: ObjectColumn,
  object: Object3D,
  sceneManager: SceneManager | null | undefined,
  mode: ReferenceMode
): string | undefined {
  if (!sceneManager || !referenceColumnIds.has(column.id)) return undefined;
  const value = referenceValue(column, object, sceneManager);
  if (isEmpty(value)) return '';
  const uuid = String(value);
  return referenceLabels(column, sceneManager).get(uuid) ?? danglingText(uuid, mode);
}

export function makeCellTextResolver(sceneManager: SceneManager | null | undefined, mode: ReferenceMode = 'blank'): CellTextResolver {
  return (column, object) =>
    resolveReferenceText(column, object, sceneManager, mode) ?? formatColumnValue(column, column.get(object));
}

// The text of a cell on screen while it is not being edited.
export function cellDisplayText(column: ObjectColumn, object: Object3D, sceneManager?: SceneManager | null): string {
  const reference = resolveReferenceText(column, object, sceneManager, 'warn');
  if (reference !== undefined) return reference === '' ? '—' : reference;
  const value = column.get(object);
  if (value === undefined || value === null) return '—';
  if (isPatchValue(value)) return `${value.universe || 1}.${value.address || 1}`;
  if (typeof value === 'number') return formatRounded(value, 2);
  if (typeof value === 'object') return JSON.stringify(value);
  if (column.cellKind === 'select') {
    const option = getColumnOptions(column, sceneManager, object).find((candidate) => candidate.value === value);
    if (option) return option.label;
  }
  return String(value);
}
