// The scene-table columns that can be label fields, and how their values print.
import { MathUtils, type Object3D } from 'three';

export type LabelCellKind = 'text' | 'readonly' | 'number' | 'patch';

export interface LabelFieldColumn {
  id: string;
  label: string;
  cellKind: LabelCellKind;
  get(object: Object3D): unknown;
}

interface PhysicalSummary {
  weight?: number | null;
  power?: number | null;
  powerFactor?: number | null;
  connectors?: string[];
}

type Fields = Object3D & Record<string, unknown>;

const field = (key: string) => (object: Object3D) => (object as Fields)[key];
const physical = (object: Object3D) => (object as Fields).fixturePhysical as PhysicalSummary | null | undefined;
const physicalValue = (key: 'weight' | 'power' | 'powerFactor') => (object: Object3D) => physical(object)?.[key] ?? null;
const degrees = (axis: 'x' | 'y' | 'z') => (object: Object3D) => MathUtils.radToDeg(object.rotation[axis]);

function connectors(object: Object3D): string | null {
  const list = physical(object)?.connectors;
  return list?.length ? list.join(', ') : null;
}

function fixtureId(object: Object3D): number | undefined {
  const id = (object as Fields).fixtureIDNumeric;
  return typeof id === 'number' && id > 0 ? id : undefined;
}

function patch(object: Object3D): { universe: number; address: number } | undefined {
  const first = ((object as Fields).addresses as { universe: number; address: number }[] | undefined)?.[0];
  return first ? { universe: first.universe, address: first.address } : undefined;
}

export const labelFieldColumns: readonly LabelFieldColumn[] = [
  { id: 'mvrName', label: 'Name', cellKind: 'text', get: (object) => object.name },
  { id: 'uuid', label: 'UUID', cellKind: 'readonly', get: (object) => object.uuid },
  { id: 'type', label: 'Type', cellKind: 'readonly', get: (object) => object.type ?? '' },
  { id: 'function', label: 'Function', cellKind: 'text', get: field('function') },
  { id: 'fixtureID', label: 'ID#', cellKind: 'number', get: fixtureId },
  { id: 'unitNumber', label: 'Unit #', cellKind: 'number', get: field('unitNumber') },
  { id: 'gdtfSpec', label: 'GDTF Spec', cellKind: 'readonly', get: field('gdtfSpec') },
  { id: 'shortName', label: 'Short Name', cellKind: 'readonly', get: field('shortName') },
  { id: 'gdtfWeight', label: 'Weight (kg)', cellKind: 'readonly', get: physicalValue('weight') },
  { id: 'gdtfPower', label: 'Power (W)', cellKind: 'readonly', get: physicalValue('power') },
  { id: 'gdtfPowerFactor', label: 'Power Factor', cellKind: 'readonly', get: physicalValue('powerFactor') },
  { id: 'gdtfConnectors', label: 'Connectors', cellKind: 'readonly', get: connectors },
  { id: 'patch', label: 'Patch', cellKind: 'patch', get: patch },
  { id: 'trussLength', label: 'Length', cellKind: 'number', get: (object) => (object.type === 'MVRTruss' ? (object as Fields).length : undefined) },
  { id: 'chainLength', label: 'Chain Length', cellKind: 'number', get: field('chainLength') },
  { id: 'positionX', label: 'Pos X', cellKind: 'number', get: (object) => object.position.x },
  { id: 'positionY', label: 'Pos Y', cellKind: 'number', get: (object) => object.position.y },
  { id: 'positionZ', label: 'Pos Z', cellKind: 'number', get: (object) => object.position.z },
  { id: 'rotationX', label: 'Rot X (°)', cellKind: 'number', get: degrees('x') },
  { id: 'rotationY', label: 'Rot Y (°)', cellKind: 'number', get: degrees('y') },
  { id: 'rotationZ', label: 'Rot Z (°)', cellKind: 'number', get: degrees('z') }
];

const byId = new Map(labelFieldColumns.map((column) => [column.id, column]));

export function getObjectColumn(id: string): LabelFieldColumn | undefined {
  return byId.get(id);
}

// A patch prints as universe "." three-digit address; weight and power carry their units.
export function formatColumnValue(column: LabelFieldColumn, value: unknown): string {
  if (value === null || value === undefined || value === '') return '';
  if (column.cellKind === 'patch') {
    const { universe, address } = value as { universe: number; address: number };
    return `${universe}.${String(address).padStart(3, '0')}`;
  }
  if (column.id === 'gdtfWeight') return `${value} kg`;
  if (column.id === 'gdtfPower') return `${value} W`;
  return String(value);
}
