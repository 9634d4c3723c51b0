import type { Object3D } from 'three';
import type { OnDirty, UndoableCommand } from './undoable-command';
import type { TableColumn } from './table-column';

export class SetPropertyCommand implements UndoableCommand {
  readonly label: string;
  private readonly oldValue: unknown;

  constructor(
    private readonly target: Object3D,
    private readonly property: string,
    private readonly value: unknown,
    private readonly onDirty: OnDirty
  ) {
    this.label = `Set ${property}`;
    this.oldValue = this.fields[property];
  }

  private get fields(): Record<string, unknown> {
    return this.target as unknown as Record<string, unknown>;
  }

  execute(): void {
    this.fields[this.property] = this.value;
    this.onDirty([this.target]);
  }

  undo(): void {
    this.fields[this.property] = this.oldValue;
    this.onDirty([this.target]);
  }
}

export interface BatchEntry {
  obj: Object3D;
  value: unknown;
}

// One column set on many objects; a setter that throws puts back what was already set.
export class BatchEditCommand implements UndoableCommand {
  readonly label: string;
  private readonly setter: NonNullable<TableColumn['set']>;
  private readonly putBack: (object: Object3D, old: unknown) => void;
  private readonly oldValues: unknown[];

  constructor(
    column: TableColumn,
    private readonly entries: BatchEntry[],
    private readonly onDirty: OnDirty
  ) {
    if (!column.set) throw new Error(`BatchEditCommand: column "${column.id}" has no setter`);
    this.setter = column.set.bind(column);
    this.label = `Batch set ${column.label} (${entries.length})`;
    const { hold, restore } = column;
    this.putBack = hold && restore ? restore.bind(column) : this.setter;
    this.oldValues = entries.map((entry) => (hold && restore ? hold.call(column, entry.obj) : column.get(entry.obj)));
  }

  execute(): void {
    let done = 0;
    try {
      for (const entry of this.entries) {
        this.setter(entry.obj, entry.value);
        done++;
      }
    } catch (error) {
      this.restore(done);
      throw error;
    }
    this.onDirty(this.objects());
  }

  undo(): void {
    this.restore(this.entries.length);
    this.onDirty(this.objects());
  }

  private objects(): Object3D[] {
    return this.entries.map((entry) => entry.obj);
  }

  // The first count entries get their old values back, last first.
  private restore(count: number): void {
    for (let i = count - 1; i >= 0; i--) this.putBack(this.entries[i].obj, this.oldValues[i]);
  }
}
