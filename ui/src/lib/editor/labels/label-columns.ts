// The scene-table columns that can be label fields.
import { objectColumns, type ObjectColumn } from '../columns/columns';

export { getObjectColumn } from '../columns/columns';
export { formatColumnValue } from '../columns/cell-text';

export type LabelFieldColumn = ObjectColumn;

const labelKinds: ReadonlySet<string> = new Set(['text', 'number', 'patch', 'readonly']);

export const labelFieldColumns: readonly LabelFieldColumn[] = objectColumns.filter((column) => labelKinds.has(column.cellKind));
