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

export function writeCommonValues(object: Object3D, values: CommonValues): void {
  const target = object as CardObject;
  if ('mvrName' in target) target.mvrName = values.name;
  else target.name = values.name;
  target.castShadow = values.castShadow;
  if (values.customIdType !== undefined) target.customIdType = values.customIdType;
  if (values.customId !== undefined) target.customId = values.customId;
  if (values.objectFunction !== undefined) target.function = values.objectFunction === '' ? undefined : values.objectFunction;
}
