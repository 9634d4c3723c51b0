import { copyFields } from './node-common';
import { MVRPositionedDevice } from './positioned-device';
import type { DmxAddress, FixturePhysical, NodeRecord, XyY } from './records';
import { reportFieldChange } from './tree-watch';

// What a fixture takes from its loaded fixture type.
export interface FixtureTypeDetails {
  physical?: FixturePhysical | null;
  shortName?: string;
}

export class MVRFixture extends MVRPositionedDevice {
  override readonly type: string = 'MVRFixture';
  override readonly mvrType: string = 'Fixture';
  shortName: string | undefined = undefined;
  focus: string | undefined = undefined;
  dmxInvertPan = false;
  dmxInvertTilt = false;
  override unitNumber: number | undefined = 0;
  color: XyY | undefined = undefined;
  private _addresses: DmxAddress[] = [];
  fixturePhysical: FixturePhysical | null | undefined = undefined;

  get addresses(): DmxAddress[] {
    return this._addresses;
  }

  // The patch keeps its index by what is set here; the list is not changed in place.
  set addresses(addresses: DmxAddress[]) {
    this._addresses = addresses;
    reportFieldChange(this);
  }

  setFocus(uuid: string | undefined): void {
    this.focus = uuid;
  }

  setDMXInversion(pan: boolean, tilt: boolean): void {
    this.dmxInvertPan = pan;
    this.dmxInvertTilt = tilt;
  }

  // The type's physical data (none when the type has none) and its short name, when it has one.
  takeTypeDetails({ physical, shortName }: FixtureTypeDetails): void {
    this.fixturePhysical = physical ?? null;
    if (shortName) this.shortName = shortName;
  }

  setColor(x: number, y: number, Y: number): void {
    this.color = { x, y, Y };
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    copyFields<MVRFixture>(this, source, [
      'shortName',
      'focus',
      'dmxInvertPan',
      'dmxInvertTilt',
      'color',
      'addresses',
      'fixturePhysical'
    ]);
  }

  override toMVR(): NodeRecord {
    return {
      ...this.deviceRecord(),
      shortName: this.shortName,
      focus: this.focus,
      dmxInvertPan: this.dmxInvertPan,
      dmxInvertTilt: this.dmxInvertTilt,
      position: this.mvrPosition,
      function: this.function,
      fixtureID: this.fixtureID,
      fixtureIDNumeric: this.fixtureIDNumeric,
      unitNumber: this.unitNumber,
      childPosition: this.childPosition,
      customId: this.customId,
      customIdType: this.customIdType,
      color: this.color,
      addresses: this.addresses,
      fixturePhysical: this.fixturePhysical,
      children: this.childRecords()
    };
  }
}
