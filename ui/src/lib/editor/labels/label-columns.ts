// The scene-table columns that can be label fields.
import { objectColumns, type ObjectColumn } from '../table/columns';

export { getObjectColumn } from '../table/columns';
export { formatColumnValue } from '../table/cell-text';

export type LabelFieldColumn = ObjectColumn;

const labelKinds: ReadonlySet<string> = new Set(['text', 'number', 'patch', 'readonly']);

export const labelFieldColumns: readonly LabelFieldColumn[] = objectColumns.filter((column) => labelKinds.has(column.cellKind));
