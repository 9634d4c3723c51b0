import { copyFields } from './node-common';
import { MVRPositionedDevice } from './positioned-device';
import type { NodeRecord } from './records';

export class MVRSupport extends MVRPositionedDevice {
  override readonly type: string = 'MVRSupport';
  override readonly mvrType: string = 'Support';
  // Metres.
  chainLength = 0;

  setChainLength(metres: number): void {
    this.chainLength = metres;
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    copyFields<MVRSupport>(this, source, ['chainLength']);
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
