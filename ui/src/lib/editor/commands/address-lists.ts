import type { OnDirty, UndoableCommand } from './undoable-command';
import { CHANNELS_PER_UNIVERSE } from '../patch/dmx';
import type { DmxAddress, MVRFixture } from '../scene-model';

export function copyAddresses(addresses: DmxAddress[]): DmxAddress[] {
  return addresses.map((record) => ({ ...record }));
}

function signed(delta: number): string {
  return delta > 0 ? `+${delta}` : `-${Math.abs(delta)}`;
}

// Rewrites the address lists of fixtures; undo restores copies of the lists they had.
class AddressListsCommand implements UndoableCommand {
  private readonly saved: DmxAddress[][];

  constructor(
    readonly label: string,
    private readonly fixtures: MVRFixture[],
    private readonly onDirty: OnDirty,
    private readonly rewrite: (addresses: DmxAddress[]) => DmxAddress[]
  ) {
    this.saved = fixtures.map((fixture) => copyAddresses(fixture.addresses));
  }

  execute(): void {
    for (const fixture of this.fixtures) fixture.addresses = this.rewrite(copyAddresses(fixture.addresses));
    this.onDirty(this.fixtures);
  }

  undo(): void {
    this.fixtures.forEach((fixture, i) => (fixture.addresses = copyAddresses(this.saved[i])));
    this.onDirty(this.fixtures);
  }
}

export class SetAddressCommand extends AddressListsCommand {
  constructor(fixture: MVRFixture, address: DmxAddress, onDirty: OnDirty) {
    super(`Set address ${address.universe}.${address.address}`, [fixture], onDirty, () => [{ ...address }]);
  }
}

export class ShiftUniverseCommand extends AddressListsCommand {
  constructor(fixtures: MVRFixture[], delta: number, onDirty: OnDirty) {
    super(`Shift universe by ${signed(delta)} (${fixtures.length} fixtures)`, fixtures, onDirty, (addresses) =>
      addresses.map((record) => ({ ...record, universe: Math.max(1, record.universe + delta) }))
    );
  }
}

export class ShiftChannelCommand extends AddressListsCommand {
  constructor(fixtures: MVRFixture[], delta: number, onDirty: OnDirty) {
    super(`Shift channel by ${signed(delta)} (${fixtures.length} fixtures)`, fixtures, onDirty, (addresses) =>
      addresses.map((record) => ({
        ...record,
        address: Math.max(1, Math.min(CHANNELS_PER_UNIVERSE, record.address + delta))
      }))
    );
  }
}

export class RemapUniverseCommand extends AddressListsCommand {
  constructor(fixtures: MVRFixture[], fromUniverse: number, toUniverse: number, onDirty: OnDirty) {
    super(`Remap U${fromUniverse} → U${toUniverse}`, fixtures, onDirty, (addresses) =>
      addresses.map((record) => (record.universe === fromUniverse ? { ...record, universe: toUniverse } : record))
    );
  }
}

export class ClearAddressesCommand extends AddressListsCommand {
  constructor(fixtures: MVRFixture[], onDirty: OnDirty) {
    super(`Clear addresses (${fixtures.length} fixtures)`, fixtures, onDirty, () => []);
  }
}
