import { MVRDeviceObject } from './device-object';
import { copyFields } from './node-common';
import type { NodeRecord, VideoSource } from './records';

export class MVRVideoScreen extends MVRDeviceObject {
  override readonly type: string = 'MVRVideoScreen';
  override readonly mvrType: string = 'VideoScreen';
  function: string | undefined = undefined;
  sources: VideoSource[] = [];

  addSource(source: VideoSource): void {
    if (!this.sources.some((present) => present.value === source.value)) this.sources.push(source);
  }

  removeSource(value: string): void {
    this.sources = this.sources.filter((source) => source.value !== value);
  }

  clearSources(): void {
    this.sources = [];
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    copyFields<MVRVideoScreen>(this, source, ['function', 'sources']);
  }

  override toMVR(): NodeRecord {
    return {
      ...this.baseRecord(),
      multipatch: this.multipatch,
      function: this.function,
      gdtfSpec: this.gdtfSpec,
      gdtfMode: this.gdtfMode,
      sources: this.sources,
      ...this.numberingRecord(),
      children: this.childRecords()
    };
  }
}
