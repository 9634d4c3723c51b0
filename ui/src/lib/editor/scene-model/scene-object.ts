import { MVRDeviceObject } from './device-object';
import type { NodeRecord } from './records';

export class MVRSceneObject extends MVRDeviceObject {
  override readonly type: string = 'MVRSceneObject';
  override readonly mvrType: string = 'SceneObject';
  // Overrides every other colour of the object.
  materialColor: string | undefined = undefined;

  constructor(name = '', uuid?: string) {
    super(name, uuid);
    this._fixtureID = undefined;
    this._fixtureIDNumeric = undefined;
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    this.materialColor = source.materialColor;
  }

  override toMVR(): NodeRecord {
    return {
      ...this.deviceRecord(),
      fixtureID: this.fixtureID,
      fixtureIDNumeric: this.fixtureIDNumeric,
      unitNumber: this.unitNumber,
      customId: this.customId,
      customIdType: this.customIdType,
      children: this.childRecords()
    };
  }
}
