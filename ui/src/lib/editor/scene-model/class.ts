import { MVRObject } from './mvr-object';
import type { NodeRecord } from './records';

export class MVRClass extends MVRObject {
  override readonly type: string = 'MVRClass';
  override readonly mvrType: string = 'Class';

  override toMVR(): NodeRecord {
    return { type: this.mvrType, uuid: this.uuid, name: this.name };
  }
}
