// The values every card copies from its object and writes back on save.
import type { Object3D } from 'three';

export interface CommonValues {
  name: string;
  castShadow: boolean;
  customIdType?: number;
  customId?: number;
  // Present only on cards that show the Function field.
  objectFunction?: string;
}

interface CardObject extends Object3D {
  mvrName?: string;
  customIdType?: number;
  customId?: number;
  function?: string;
}

export interface CommonOptions {
  ids: boolean;
  objectFunction: boolean;
}

export function readCommonValues(object: Object3D, options: CommonOptions): CommonValues {
  const source = object as CardObject;
  const values: CommonValues = { name: source.mvrName ?? source.name ?? '', castShadow: source.castShadow ?? false };
  if (options.ids) {
    values.customIdType = source.customIdType ?? 0;
    values.customId = source.customId ?? 0;
  }
  if (options.objectFunction) values.objectFunction = source.function ?? '';
  return values;
}

// An emptied number field (null), an unset value and a number that is none are one "no value".
const normalised = (value: unknown): unknown =>
  value === null || (typeof value === 'number' && Number.isNaN(value)) ? undefined : value;

export function sameValue(a: unknown, b: unknown): boolean {
  return normalised(a) === normalised(b);
}

// The keys whose edited value differs from what the object shows now, as the card reads it.
export function editedKeys<T extends object>(edited: T, now: T): Set<keyof T> {
  return new Set((Object.keys(edited) as (keyof T)[]).filter((key) => !sameValue(edited[key], now[key])));
}

// Writes back only what the user changed: an unset custom ID stays unset.
export function writeCommonValues(object: Object3D, values: CommonValues): void {
  const target = object as CardObject;
  const options = { ids: values.customIdType !== undefined, objectFunction: values.objectFunction !== undefined };
  const edited = editedKeys(values, readCommonValues(object, options));
  if (edited.has('name')) {
    if ('mvrName' in target) target.mvrName = values.name;
    else target.name = values.name;
  }
  if (edited.has('castShadow')) target.castShadow = values.castShadow;
  if (edited.has('customIdType')) target.customIdType = values.customIdType;
  if (edited.has('customId')) target.customId = values.customId;
  if (edited.has('objectFunction')) target.function = values.objectFunction === '' ? undefined : values.objectFunction;
}
