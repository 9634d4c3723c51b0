import { MVRObject } from './mvr-object';
import type { NodeRecord } from './records';

export class MVRPosition extends MVRObject {
  override readonly type: string = 'MVRPosition';
  override readonly mvrType: string = 'Position';

  override toMVR(): NodeRecord {
    return { type: this.mvrType, uuid: this.uuid, name: this.name };
  }
}
