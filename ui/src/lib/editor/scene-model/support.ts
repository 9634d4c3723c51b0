import { MVRDeviceObject } from './device-object';
import { copyFields } from './node-common';
import type { NodeRecord } from './records';

export class MVRSupport extends MVRDeviceObject {
  override readonly type: string = 'MVRSupport';
  override readonly mvrType: string = 'Support';
  mvrPosition: string | undefined = undefined;
  function: string | undefined = undefined;
  // Metres.
  chainLength = 0;
  childPosition: string | undefined = undefined;

  setMVRPosition(uuid: string | undefined): void {
    this.mvrPosition = uuid;
  }

  setChainLength(metres: number): void {
    this.chainLength = metres;
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    copyFields<MVRSupport>(this, source, ['mvrPosition', 'function', 'chainLength', 'childPosition']);
  }

  override toMVR(): NodeRecord {
    return {
      ...this.baseRecord(),
      multipatch: this.multipatch,
      position: this.mvrPosition,
      function: this.function,
      chainLength: this.chainLength,
      gdtfSpec: this.gdtfSpec,
      gdtfMode: this.gdtfMode,
      childPosition: this.childPosition,
      ...this.numberingRecord(),
      children: this.childRecords()
    };
  }
}
