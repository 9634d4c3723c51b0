import type { Object3D } from 'three';
import { MVRObject } from './mvr-object';
import type { NodeRecord } from './records';

export class MVRGroupObject extends MVRObject {
  override readonly type: string = 'MVRGroupObject';
  override readonly mvrType: string = 'GroupObject';

  addChild(node: Object3D): void {
    this.add(node);
  }

  removeChild(node: Object3D): void {
    this.remove(node);
  }

  override toMVR(): NodeRecord {
    return { ...this.baseRecord(), children: this.childRecords() };
  }
}
