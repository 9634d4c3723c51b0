import type { Object3D } from 'three';

// What the commands need of a scene-table column.
export interface TableColumn {
  id: string;
  label: string;
  get(object: Object3D): unknown;
  set?(object: Object3D, value: unknown): void;
}

export type EditableColumn = TableColumn & Required<Pick<TableColumn, 'set'>>;
