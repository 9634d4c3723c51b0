import type { Object3D } from 'three';
import type { TableColumn } from '../commands/table-column';
import { findLayerAncestor, rawParent } from '../scene-model/hierarchy';
import { heldRigging, restorePlace, setPlace } from '../scene-model/place';
import type { RiggingRecord } from '../scene-model/records';
import { clamp, toInteger, toNumber } from './numbers';

export type CellKind = 'text' | 'readonly' | 'select' | 'number' | 'patch' | 'color';

// One attribute of scene objects as every table reads and writes it.
export interface ObjectColumn extends TableColumn {
  appliesTo: readonly string[];
  cellKind: CellKind;
  editable: boolean;
  isEditable?: (object: Object3D) => boolean;
  // A number column that holds whole numbers only.
  wholeNumbers?: boolean;
  // The message refusing a value the column cannot take; null when it takes it.
  refuses?: (value: unknown) => string | null;
}

export interface PatchValue {
  universe: number;
  address: number;
}

type Fields = Record<string, any>;
const fields = (object: Object3D): Fields => object as unknown as Fields;

export const PLACEABLE_KINDS = ['MVRFixture', 'MVRTruss', 'MVRSupport', 'MVRVideoScreen', 'MVRProjector', 'MVRSceneObject'];
export const ALL_KINDS = [...PLACEABLE_KINDS, 'MVRGroupObject', 'MVRFocusPoint', 'MVRLayer', 'MVRClass'];
const PLACED_KINDS = [...PLACEABLE_KINDS, 'MVRGroupObject', 'MVRFocusPoint'];
const FUNCTION_KINDS = ['MVRFixture', 'MVRTruss', 'MVRSupport', 'MVRVideoScreen'];

export function typeOf(value: unknown): string {
  const type = (value as { type?: unknown } | null | undefined)?.type;
  return typeof value === 'object' && value !== null && type !== undefined ? String(type) : '';
}

export function isSceneObject(value: unknown): value is Object3D {
  const type = typeOf(value);
  if (type === 'MVRClass' || type === 'MVRPosition') return false;
  const node = value as Fields | null;
  return type.startsWith('MVR') || Boolean(node?.mvrType) || node?.userData?.isGDTFFixture === true;
}

const textOrAbsent = (value: unknown): string | undefined => {
  const text = value === undefined || value === null ? '' : String(value);
  return text === '' ? undefined : text;
};

// A column writing one optional text field.
function optionalText(id: string, label: string, appliesTo: readonly string[], cellKind: CellKind, field: string): ObjectColumn {
  return {
    id, label, appliesTo, cellKind, editable: true,
    get: (object) => fields(object)[field],
    set: (object, value) => { fields(object)[field] = textOrAbsent(value); }
  };
}

function readOnly(id: string, label: string, appliesTo: readonly string[], get: (object: Object3D) => unknown): ObjectColumn {
  return { id, label, appliesTo, cellKind: 'readonly', editable: false, get };
}

const physical = (key: string) => (object: Object3D): unknown => {
  const record = fields(object).fixturePhysical;
  return record ? record[key] : null;
};

interface HeldCoordinate {
  value: number;
  rigging: RiggingRecord | undefined;
}

// A place or turn is set through the scene's one way of placing objects (what hangs on a truss
// stays on it or lets go of it), and an undo puts back the truss it hung on.
function coordinate(id: string, label: string, vector: 'position' | 'rotation', axis: 'x' | 'y' | 'z', scale: number): ObjectColumn {
  const get = (object: Object3D) => object[vector][axis] * scale;
  const set = (object: Object3D, value: unknown) => {
    const given = toNumber(value) / scale;
    if (vector === 'position') {
      const position = object.position.clone();
      position[axis] = given;
      setPlace(object, { position });
    } else {
      const rotation = object.rotation.clone();
      rotation[axis] = given;
      setPlace(object, { rotation });
    }
  };
  return {
    id, label, cellKind: 'number', editable: true,
    appliesTo: vector === 'position' ? [...PLACEABLE_KINDS, 'MVRFocusPoint'] : PLACEABLE_KINDS,
    get,
    set,
    hold: (object): HeldCoordinate => ({ value: get(object), rigging: heldRigging(object) }),
    restore: (object, held) => {
      const { value, rigging } = held as HeldCoordinate;
      restorePlace(object, rigging, () => set(object, value));
    }
  };
}

const DEGREES = 180 / Math.PI;

export const TRUSS_LENGTH_REFUSED = 'Length must be greater than 0 m';

export const objectColumns: readonly ObjectColumn[] = [
  {
    id: 'mvrName', label: 'Name', appliesTo: ALL_KINDS, cellKind: 'text', editable: true,
    get: (object) => object.name,
    set: (object, value) => { object.name = value === undefined || value === null ? '' : String(value); }
  },
  readOnly('uuid', 'UUID', ALL_KINDS, (object) => object.uuid),
  readOnly('type', 'Type', ALL_KINDS, (object) => typeOf(object)),
  {
    id: 'layer', label: 'Layer', appliesTo: PLACED_KINDS, cellKind: 'select', editable: true,
    get: (object) => (object.parent ? findLayerAncestor(object.parent, rawParent)?.uuid : undefined),
    set: (object, value) => { object.userData.pendingLayerUuid = value; }
  },
  optionalText('class', 'Class', PLACED_KINDS, 'select', 'classing'),
  optionalText('function', 'Function', FUNCTION_KINDS, 'text', 'function'),
  optionalText('position', 'Position', ['MVRTruss'], 'select', 'mvrPosition'),
  {
    id: 'fixtureID', label: 'ID#', appliesTo: PLACEABLE_KINDS, cellKind: 'number', editable: true, wholeNumbers: true,
    get: (object) => { const n = fields(object).fixtureIDNumeric; return n > 0 ? n : undefined; },
    set: (object, value) => {
      const n = Math.max(0, toInteger(value));
      fields(object).fixtureIDNumeric = n;
      fields(object).fixtureID = n > 0 ? String(n) : '';
    }
  },
  {
    id: 'unitNumber', label: 'Unit #', appliesTo: PLACEABLE_KINDS, cellKind: 'number', editable: true, wholeNumbers: true,
    get: (object) => fields(object).unitNumber,
    set: (object, value) => { fields(object).unitNumber = toInteger(value); }
  },
  readOnly('gdtfSpec', 'GDTF Spec', PLACEABLE_KINDS, (object) => fields(object).gdtfSpec),
  readOnly('shortName', 'Short Name', ['MVRFixture'], (object) => fields(object).shortName),
  optionalText('gdtfMode', 'Mode', PLACEABLE_KINDS, 'select', 'gdtfMode'),
  readOnly('gdtfWeight', 'Weight (kg)', ['MVRFixture'], physical('weight')),
  readOnly('gdtfPower', 'Power (W)', ['MVRFixture'], physical('power')),
  readOnly('gdtfPowerFactor', 'Power Factor', ['MVRFixture'], physical('powerFactor')),
  readOnly('gdtfConnectors', 'Connectors', ['MVRFixture'], (object) => {
    const connectors = fields(object).fixturePhysical?.connectors;
    return Array.isArray(connectors) && connectors.length > 0 ? connectors.join(', ') : null;
  }),
  {
    id: 'patch', label: 'Patch', appliesTo: PLACEABLE_KINDS, cellKind: 'patch', editable: true,
    get: (object) => {
      const first = fields(object).addresses?.[0];
      return first ? { universe: first.universe, address: first.address } : undefined;
    },
    // A new list, never a change in place: the patch's index hears of the list being set.
    set: (object, value) => {
      const node = fields(object);
      const [first = { break: 0, universe: 1, address: 1 }, ...rest] = Array.isArray(node.addresses) ? node.addresses : [];
      if (!value) {
        node.addresses = [first, ...rest];
        return;
      }
      const given = value as Partial<PatchValue>;
      const universe = given.universe ? Math.max(1, given.universe) : 1;
      const address = typeof given.address === 'number' && !Number.isNaN(given.address) ? clamp(given.address, 1, 512) : 1;
      node.addresses = [{ ...first, universe, address }, ...rest];
    }
  },
  {
    id: 'color', label: 'Color', appliesTo: ['MVRFixture'], cellKind: 'color', editable: true,
    get: (object) => fields(object).color,
    set: (object, value) => { fields(object).color = value; }
  },
  optionalText('focusPoint', 'Focus', ['MVRFixture'], 'select', 'focus'),
  {
    ...optionalText('positionName', 'Position', ['MVRFixture'], 'select', 'mvrPosition'),
    isEditable: (object) => !fields(object).rigging
  },
  {
    id: 'trussLength', label: 'Length', appliesTo: ['MVRTruss'], cellKind: 'number', editable: true,
    isEditable: (object) => fields(object).trussSource !== 'mvr-geometry',
    refuses: (value) => (toNumber(value) > 0 ? null : TRUSS_LENGTH_REFUSED),
    get: (object) => fields(object).length,
    set: (object, value) => {
      const truss = fields(object);
      if (truss.trussSource === 'mvr-geometry') return;
      truss.length = toNumber(value);
      if (object.userData) object.userData.trussLength = truss.length;
      truss.rebuildMesh();
    }
  },
  {
    id: 'chainLength', label: 'Chain Length', appliesTo: ['MVRSupport'], cellKind: 'number', editable: true,
    get: (object) => fields(object).chainLength,
    set: (object, value) => { fields(object).chainLength = toNumber(value); }
  },
  coordinate('positionX', 'Pos X', 'position', 'x', 1),
  coordinate('positionY', 'Pos Y', 'position', 'y', 1),
  coordinate('positionZ', 'Pos Z', 'position', 'z', 1),
  coordinate('rotationX', 'Rot X (°)', 'rotation', 'x', DEGREES),
  coordinate('rotationY', 'Rot Y (°)', 'rotation', 'y', DEGREES),
  coordinate('rotationZ', 'Rot Z (°)', 'rotation', 'z', DEGREES)
];

// The columns whose values change when the gizmo moves, turns or scales an object.
export const placementColumnIds: ReadonlySet<string> = new Set(['positionX', 'positionY', 'positionZ', 'rotationX', 'rotationY', 'rotationZ']);

export const referenceColumnIds: ReadonlySet<string> = new Set(['layer', 'class', 'position', 'positionName', 'focusPoint']);

const columnsById = new Map(objectColumns.map((column) => [column.id, column]));

export function getObjectColumn(id: string | null | undefined): ObjectColumn | undefined {
  return id ? columnsById.get(id) : undefined;
}

export const defaultColumnsByType: Readonly<Record<string, readonly string[]>> = {
  MVRFixture: ['mvrName', 'fixtureID', 'unitNumber', 'function', 'gdtfMode', 'patch', 'focusPoint', 'positionName', 'layer'],
  MVRTruss: ['mvrName', 'function', 'trussLength', 'position', 'layer'],
  MVRSupport: ['mvrName', 'function', 'chainLength', 'layer'],
  MVRFocusPoint: ['mvrName', 'layer', 'positionX', 'positionY', 'positionZ'],
  MVRSceneObject: ['mvrName'],
  MVRGroupObject: ['mvrName', 'layer'],
  MVRVideoScreen: ['mvrName', 'function', 'layer'],
  MVRProjector: ['mvrName', 'layer']
};

export function getDefaultColumns(type: string): ObjectColumn[] {
  const ids = defaultColumnsByType[type] ?? ['mvrName'];
  return ids.map((id) => columnsById.get(id)).filter((column) => column !== undefined);
}

export function isColumnEditable(column: ObjectColumn, object: Object3D): boolean {
  return column.editable && (column.isEditable?.(object) ?? true);
}

export function columnAppliesTo(column: ObjectColumn, object: Object3D): boolean {
  return column.appliesTo.includes(typeOf(object));
}

// Whether a cell of the table offers its editor.
export function isCellEditable(column: ObjectColumn, object: Object3D): boolean {
  if (!columnAppliesTo(column, object) || !isColumnEditable(column, object)) return false;
  return column.id !== 'patch' || typeOf(object) === 'MVRFixture';
}

export function isPatchValue(value: unknown): value is PatchValue {
  return typeof value === 'object' && value !== null && 'universe' in value && 'address' in value;
}
