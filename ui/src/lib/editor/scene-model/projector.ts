import { MVRDeviceObject } from './device-object';
import { copyFields } from './node-common';
import type { NodeRecord, Projection } from './records';

export class MVRProjector extends MVRDeviceObject {
  override readonly type: string = 'MVRProjector';
  override readonly mvrType: string = 'Projector';
  projections: Projection[] = [];

  addProjection(source: string, scaleHandling: string): void {
    this.projections.push({ source, scaleHandling });
  }

  removeProjection(source: string): void {
    this.projections = this.projections.filter((projection) => projection.source !== source);
  }

  clearProjections(): void {
    this.projections = [];
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    copyFields<MVRProjector>(this, source, ['projections']);
  }

  override toMVR(): NodeRecord {
    return {
      ...this.deviceRecord(),
      projections: this.projections,
      ...this.numberingRecord(),
      children: this.childRecords()
    };
  }
}
