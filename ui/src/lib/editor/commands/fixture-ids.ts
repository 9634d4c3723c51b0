import type { OnDirty, UndoableCommand } from './undoable-command';
import type { DmxAddress, MVRFixture } from '../scene-model';
import { copyAddresses } from './address-lists';
import type { EditableColumn } from './table-column';

export interface FixtureIds {
  fixtureIDNumeric: number | undefined;
  fixtureID: string | undefined;
  unitNumber: number | undefined;
}

export function readIds(fixture: MVRFixture): FixtureIds {
  return { fixtureIDNumeric: fixture.fixtureIDNumeric, fixtureID: fixture.fixtureID, unitNumber: fixture.unitNumber };
}

// The number first, then the text: with the coupled pair this restores both exactly.
function writeIds(fixture: MVRFixture, ids: FixtureIds): void {
  fixture.fixtureIDNumeric = ids.fixtureIDNumeric;
  fixture.fixtureID = ids.fixtureID;
  fixture.unitNumber = ids.unitNumber;
}

// All three ID fields from one automatic number.
export function numberedIds(n: number): FixtureIds {
  return { fixtureIDNumeric: n, fixtureID: String(n), unitNumber: n };
}

const fixturesOf = (snapshots: readonly { fixture: MVRFixture }[]) => snapshots.map(({ fixture }) => fixture);

export interface AutoPatchSnapshot {
  fixture: MVRFixture;
  oldAddresses: DmxAddress[];
  oldIds: FixtureIds;
  newAddress: DmxAddress;
  newIds: FixtureIds;
}

export class AutoPatchCommand implements UndoableCommand {
  readonly label: string;
  private readonly snapshots: AutoPatchSnapshot[];

  constructor(snapshots: AutoPatchSnapshot[], private readonly onDirty: OnDirty) {
    this.label = `Auto-patch ${snapshots.length} fixture(s)`;
    this.snapshots = snapshots.map((snapshot) => ({
      ...snapshot,
      oldAddresses: copyAddresses(snapshot.oldAddresses),
      newAddress: { ...snapshot.newAddress }
    }));
  }

  execute(): void {
    for (const { fixture, newAddress, newIds } of this.snapshots) {
      fixture.addresses = [{ ...newAddress }];
      writeIds(fixture, newIds);
    }
    this.onDirty(fixturesOf(this.snapshots));
  }

  undo(): void {
    for (const { fixture, oldAddresses, oldIds } of this.snapshots) {
      fixture.addresses = copyAddresses(oldAddresses);
      writeIds(fixture, oldIds);
    }
    this.onDirty(fixturesOf(this.snapshots));
  }
}

export interface RenumberSnapshot {
  fixture: MVRFixture;
  oldIds: FixtureIds;
  newNumber: number;
}

export class RenumberCommand implements UndoableCommand {
  readonly label: string;

  constructor(private readonly snapshots: RenumberSnapshot[], private readonly onDirty: OnDirty) {
    this.label = `Renumber ${snapshots.length} fixture(s)`;
  }

  execute(): void {
    for (const { fixture, newNumber } of this.snapshots) writeIds(fixture, numberedIds(newNumber));
    this.onDirty(fixturesOf(this.snapshots));
  }

  undo(): void {
    for (const { fixture, oldIds } of this.snapshots) writeIds(fixture, oldIds);
    this.onDirty(fixturesOf(this.snapshots));
  }
}

// An ID typed into the table, through the column's own setter.
export class SetFixtureIdCommand implements UndoableCommand {
  readonly label = 'Set ID#';
  private readonly oldText: string;
  private readonly oldNumber: number | undefined;

  constructor(
    private readonly column: EditableColumn,
    private readonly fixture: MVRFixture,
    private readonly value: unknown,
    private readonly onDirty: OnDirty
  ) {
    this.oldText = fixture.fixtureID ?? '';
    this.oldNumber = fixture.fixtureIDNumeric;
  }

  execute(): void {
    this.column.set(this.fixture, this.value);
    this.onDirty([this.fixture]);
  }

  undo(): void {
    this.fixture.fixtureIDNumeric = this.oldNumber;
    this.fixture.fixtureID = this.oldText;
    this.onDirty([this.fixture]);
  }
}
