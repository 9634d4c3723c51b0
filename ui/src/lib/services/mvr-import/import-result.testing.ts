import type { ImportedObject, ImportMvrResult } from './records';

// A successful import answer holding the given objects; `extra` overrides any field.
export const importResult = (objects: ImportedObject[], extra: Partial<ImportMvrResult> = {}): ImportMvrResult => ({
  success: true,
  objects,
  positions: [],
  fixtureCount: 0,
  layerCount: 0,
  warnings: [],
  skippedTypes: [],
  ...extra
});
