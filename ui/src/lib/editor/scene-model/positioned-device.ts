import { MVRDeviceObject } from './device-object';
import { copyFields } from './node-common';

// Device kinds that name the rigging position they hang from, their function and a child position.
export class MVRPositionedDevice extends MVRDeviceObject {
  mvrPosition: string | undefined = undefined;
  function: string | undefined = undefined;
  childPosition: string | undefined = undefined;

  setMVRPosition(uuid: string | undefined): void {
    this.mvrPosition = uuid;
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    copyFields<MVRPositionedDevice>(this, source, ['mvrPosition', 'function', 'childPosition']);
  }
}
