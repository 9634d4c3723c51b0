import type { Object3D } from 'three';
import type { ChildrenOf } from '../scene-model/hierarchy';
import type { CellTextResolver } from '../columns/cell-text';
import { isSceneObject } from '../columns/columns';
import { flattenFiltered, hasActiveFilters, matchesFilters, stableSort } from './table-setup';
import type { SortKey, TableFilters } from '../show-document/records/table-setups';

export type RowKind = 'layer' | 'group' | 'object';

// One listed row of a scene table: an object, or a layer or group heading its children.
export interface ListedRow {
  object: Object3D;
  kind: RowKind;
  level: number;
  childCount: number;
}

export interface ListingOptions {
  objects: readonly Object3D[];
  filters?: TableFilters | null;
  sort?: readonly SortKey[] | null;
  childrenOf: ChildrenOf;
  collapsed: ReadonlySet<string>;
  selectedOnly: boolean;
  selected: readonly Object3D[];
  referenceText?: CellTextResolver;
}

const kindOf = (object: Object3D): RowKind =>
  object.type === 'MVRLayer' ? 'layer' : object.type === 'MVRGroupObject' ? 'group' : 'object';

const plain = (object: Object3D): ListedRow => ({ object, kind: 'object', level: 0, childCount: 0 });

export function isContainerRow(row: ListedRow): boolean {
  return row.kind !== 'object';
}

export function listRows(options: ListingOptions): ListedRow[] {
  const { filters, sort, childrenOf, collapsed, referenceText } = options;
  if (options.selectedOnly) {
    return options.selected.filter((object) => isSceneObject(object) && kindOf(object) === 'object').map(plain);
  }
  if (hasActiveFilters(filters)) return flattenFiltered(options.objects, filters, sort, childrenOf, referenceText).map(plain);
  const rows: ListedRow[] = [];
  const visit = (object: Object3D, level: number): void => {
    const kind = kindOf(object);
    if (kind === 'object') {
      rows.push({ object, kind, level, childCount: 0 });
      return;
    }
    const all = childrenOf(object);
    const children = stableSort(
      all.filter((child) => isSceneObject(child) && (kindOf(child) !== 'object' || matchesFilters(child, filters))),
      sort,
      referenceText
    );
    rows.push({ object, kind, level, childCount: kind === 'layer' ? children.length : all.length });
    if (!collapsed.has(object.uuid)) for (const child of children) visit(child, level + 1);
  };
  for (const object of options.objects) visit(object, 0);
  return rows;
}

// The objects from the anchor's row to the clicked one, containers left out.
export function rowRange(rows: readonly ListedRow[], anchor: Object3D, clicked: Object3D): Object3D[] {
  const from = rows.findIndex((row) => row.object === anchor);
  const to = rows.findIndex((row) => row.object === clicked);
  if (from < 0 || to < 0) return [];
  return rows
    .slice(Math.min(from, to), Math.max(from, to) + 1)
    .filter((row) => !isContainerRow(row))
    .map((row) => row.object);
}

type Searchable = { name?: string; fixtureID?: string; gdtfSpec?: string; gdtfMode?: string; addresses?: { universe: number; address: number }[] };

export function matchesSearch(object: Object3D, needle: string): boolean {
  const node = object as unknown as Searchable;
  const first = node.addresses?.[0];
  const texts = [node.name, node.fixtureID, node.gdtfSpec, node.gdtfMode, first ? `${first.universe}.${first.address}` : undefined];
  return texts.some((text) => text !== undefined && text !== null && String(text).toLowerCase().includes(needle));
}

export interface SearchResult {
  objects: Object3D[];
  // The children a layer lists in place of all of them.
  childrenOverride: Map<string, Object3D[]>;
}

export function searchTopLevel(objects: readonly Object3D[], text: string, childrenOf: ChildrenOf): SearchResult {
  const needle = text.trim().toLowerCase();
  const childrenOverride = new Map<string, Object3D[]>();
  if (needle === '') return { objects: [...objects], childrenOverride };
  const kept = objects.filter((object) => {
    if (object.type !== 'MVRLayer') return matchesSearch(object, needle);
    const matching = childrenOf(object).filter((child) => matchesSearch(child, needle));
    if (matching.length > 0) {
      childrenOverride.set(object.uuid, matching);
      return true;
    }
    return matchesSearch(object, needle);
  });
  return { objects: kept, childrenOverride };
}

// What a table reports after an edit: a layer's new name and colour, or the edited object.
export interface ObjectUpdate {
  uuid: string;
  name?: string;
  layerColor?: string;
  object?: Object3D;
}
