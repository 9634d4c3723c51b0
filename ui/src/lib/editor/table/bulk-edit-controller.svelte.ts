import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { notifications } from '$lib/services/notifications.svelte';
import { applyBulkEdit, applyBulkReference, parseBulkText } from './bulk-edit';
import { getFixtureModes } from '../columns/cell-text';
import { getObjectColumn, referenceColumnIds, type ObjectColumn } from '../columns/columns';

export interface BulkSelection {
  columnId: string;
  rowUuids: string[];
}

export interface BulkEditSources {
  rows: () => readonly Object3D[];
  sceneManager: () => SceneManager | null | undefined;
}

interface CommitContext {
  sceneManager: SceneManager;
  column: ObjectColumn;
  objects: Object3D[];
}

// One column over a run of rows of a table, edited with one entry.
export class BulkEditController {
  selection = $state.raw<BulkSelection | null>(null);
  private anchor: { columnId: string; uuid: string } | null = null;

  constructor(private readonly sources: BulkEditSources) {}

  get uuids(): ReadonlySet<string> {
    return new Set(this.selection?.rowUuids ?? []);
  }

  get columnId(): string | null {
    return this.selection?.columnId ?? null;
  }

  get column(): ObjectColumn | undefined {
    return getObjectColumn(this.columnId);
  }

  get count(): number {
    return this.selection?.rowUuids.length ?? 0;
  }

  get rangedObjects(): Object3D[] {
    return this.lookUp(this.selection?.rowUuids ?? []);
  }

  private lookUp(uuids: readonly string[]): Object3D[] {
    const byUuid = new Map(this.sources.rows().map((row) => [row.uuid, row]));
    return uuids.map((uuid) => byUuid.get(uuid)).filter((row) => row !== undefined);
  }

  shiftClick = (columnId: string, uuid: string): void => {
    if (this.anchor && this.anchor.columnId !== columnId) return;
    if (!this.anchor) {
      this.anchor = { columnId, uuid };
      this.selection = { columnId, rowUuids: [uuid] };
      return;
    }
    const uuids = this.sources.rows().map((row) => row.uuid);
    const from = uuids.indexOf(this.anchor.uuid);
    const to = uuids.indexOf(uuid);
    if (from < 0 || to < 0) return;
    this.selection = { columnId, rowUuids: uuids.slice(Math.min(from, to), Math.max(from, to) + 1) };
  };

  selectColumn(columnId: string, rows: readonly Object3D[] = this.sources.rows()): void {
    const column = getObjectColumn(columnId);
    if (rows.length === 0 || !column?.editable) return;
    this.anchor = { columnId, uuid: rows[0].uuid };
    this.selection = { columnId, rowUuids: rows.map((row) => row.uuid) };
  }

  clear = (): void => {
    this.anchor = null;
    this.selection = null;
  };

  private context(): CommitContext | null {
    const sceneManager = this.sources.sceneManager();
    const column = this.column;
    const selection = this.selection;
    if (!sceneManager || !column?.editable || !selection) return null;
    return { sceneManager, column, objects: this.lookUp(selection.rowUuids) };
  }

  commitText(text: string): void {
    const context = this.context();
    if (context) {
      const entry = parseBulkText(text, context.column.id);
      if (entry.kind === 'error') notifications.error(entry.message);
      else applyBulkEdit(context.sceneManager, context.column, context.objects, entry);
    }
    this.clear();
  }

  commitSelect(value: string | undefined): void {
    const context = this.context();
    if (context) this.applySelect(context, value);
    this.clear();
  }

  private applySelect({ sceneManager, column, objects }: CommitContext, value: string | undefined): void {
    const takes = (object: Object3D) => column.id !== 'gdtfMode' || !value || getFixtureModes(object).includes(value);
    const accepting = objects.filter(takes);
    const skipped = objects.length - accepting.length;
    if (accepting.length === 0) {
      if (skipped > 0) notifications.error(`No fixture in the range has a "${value}" mode`);
      return;
    }
    if (referenceColumnIds.has(column.id)) {
      applyBulkReference(sceneManager, column, accepting, value);
    } else {
      applyBulkEdit(sceneManager, column, accepting, { kind: 'broadcast', value: value ?? '' });
    }
    if (skipped > 0) {
      notifications.info(
        `"${value}" set on ${accepting.length} of ${this.count} fixtures — ${skipped} have no such mode`
      );
    }
  }
}
