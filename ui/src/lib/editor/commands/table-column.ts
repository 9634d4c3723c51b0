import type { Object3D } from 'three';

// What the commands need of a scene-table column.
export interface TableColumn {
  id: string;
  label: string;
  get(object: Object3D): unknown;
  set?(object: Object3D, value: unknown): void;
  // What an undo needs to take the object back exactly where putting the old value back through
  // the setter would not (a place that took the object off its truss); both or neither.
  hold?(object: Object3D): unknown;
  restore?(object: Object3D, held: unknown): void;
}

export type EditableColumn = TableColumn & Required<Pick<TableColumn, 'set'>>;
