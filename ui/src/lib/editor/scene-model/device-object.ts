import { MVRObject } from './mvr-object';
import { copyFields } from './node-common';
import type { NodeRecord } from './records';
import { reportFieldChange } from './tree-watch';

// The leading decimal integer of a text (blanks skipped, optional sign), or null.
function leadingInteger(text: string): number | null {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? null : value;
}

// Scene-object kinds typed by a GDTF spec and numbered by the coupled fixture-ID pair:
// the number follows the text only while the number is 0; the text always follows the number.
export class MVRDeviceObject extends MVRObject {
  multipatch: string | undefined = undefined;
  private _gdtfSpec: string | undefined = undefined;
  private _gdtfMode: string | undefined = undefined;
  unitNumber: number | undefined = undefined;
  customId: number | undefined = undefined;
  customIdType: number | undefined = undefined;
  protected _fixtureID: string | undefined = '';
  protected _fixtureIDNumeric: number | undefined = 0;

  // The type, mode and ID are what the patch keeps its index by: their changes are reported.
  get gdtfSpec(): string | undefined {
    return this._gdtfSpec;
  }

  set gdtfSpec(spec: string | undefined) {
    this._gdtfSpec = spec;
    reportFieldChange(this);
  }

  get gdtfMode(): string | undefined {
    return this._gdtfMode;
  }

  set gdtfMode(mode: string | undefined) {
    this._gdtfMode = mode;
    reportFieldChange(this);
  }

  get fixtureID(): string | undefined {
    return this._fixtureID;
  }

  set fixtureID(text: string | undefined) {
    this._fixtureID = text;
    if (!this._fixtureIDNumeric) {
      const number = text ? leadingInteger(text) : null;
      if (number !== null) this._fixtureIDNumeric = number;
    }
    reportFieldChange(this);
  }

  get fixtureIDNumeric(): number | undefined {
    return this._fixtureIDNumeric;
  }

  set fixtureIDNumeric(number: number | undefined) {
    this._fixtureIDNumeric = number;
    this.fixtureID = number !== undefined && number > 0 ? String(number) : '';
  }

  setGDTF(spec: string | undefined, mode: string | undefined): void {
    this.gdtfSpec = spec;
    this.gdtfMode = mode;
  }

  setFixtureID(text: string | undefined, number: number | undefined): void {
    this.fixtureIDNumeric = number;
    this.fixtureID = text;
  }

  // The base record and the patch and GDTF fields, as fixtures, projectors and scene objects open theirs.
  protected deviceRecord(): NodeRecord {
    return {
      ...this.baseRecord(),
      multipatch: this.multipatch,
      gdtfSpec: this.gdtfSpec,
      gdtfMode: this.gdtfMode
    };
  }

  // The numbering fields of the record, in the order trusses, supports, screens and projectors write them.
  protected numberingRecord(): NodeRecord {
    return {
      fixtureID: this.fixtureID,
      fixtureIDNumeric: this.fixtureIDNumeric,
      unitNumber: this.unitNumber,
      customIdType: this.customIdType,
      customId: this.customId
    };
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    this.setFixtureID(source.fixtureID, source.fixtureIDNumeric);
    copyFields<MVRDeviceObject>(this, source, [
      'multipatch',
      'gdtfSpec',
      'gdtfMode',
      'unitNumber',
      'customId',
      'customIdType'
    ]);
  }
}
