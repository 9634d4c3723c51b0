import type { Matrix4 } from 'three';
import type { Component } from 'svelte';
import { disposeObject3D } from './dispose';
import { childRecords, defaultNodeName, giveOwnMaterials, hydrate, matrixText, type Props } from './node-common';
import type { NodeRecord, RiggingRecord } from './records';
import { WatchedGroup } from './tree-watch';
import { newUuid } from './uuid';

// The base of every scene-object kind: a group carrying the MVR fields of its kind.
export class MVRObject extends WatchedGroup {
  // The property card of each kind, by `type`.
  static cardComponents = new Map<string, Component<any>>();

  override readonly type: string = 'MVRObject';
  readonly mvrType: string = 'Object';
  classing: string | undefined = undefined;
  rigging: RiggingRecord | undefined = undefined;

  constructor(name = '', uuid?: string) {
    super();
    this.name = name || defaultNodeName('Object');
    this.uuid = uuid ?? newUuid();
    this.castShadow = true;
  }

  static build<T extends MVRObject>(this: new () => T, props: Props = {}): T {
    return MVRObject._hydrate(new this(), props);
  }

  static _hydrate<T extends MVRObject>(instance: T, props: Props): T {
    return hydrate(instance, props);
  }

  get mvrName(): string {
    return this.name;
  }

  set mvrName(name: string) {
    this.name = name;
  }

  get mvrCastShadow(): boolean {
    return this.castShadow;
  }

  set mvrCastShadow(cast: boolean) {
    this.castShadow = cast;
  }

  get cardComponent(): Component<any> | undefined {
    return MVRObject.cardComponents.get(this.type);
  }

  setMVRMatrix(matrix: Matrix4): void {
    this.matrix.copy(matrix);
    this.matrix.decompose(this.position, this.quaternion, this.scale);
  }

  getMVRMatrix(): string {
    return matrixText(this.matrix);
  }

  updateMVRMatrix(): void {
    this.updateMatrix();
  }

  setClass(uuid: string | undefined): void {
    this.classing = uuid;
  }

  dispose(): void {
    this.removeFromParent();
    disposeObject3D(this);
  }

  toMVR(): NodeRecord {
    return this.baseRecord();
  }

  protected baseRecord(): NodeRecord {
    return {
      type: this.mvrType,
      uuid: this.uuid,
      name: this.name,
      matrix: this.getMVRMatrix(),
      classing: this.classing,
      castShadow: this.castShadow
    };
  }

  protected childRecords(): NodeRecord[] {
    return childRecords(this);
  }

  // A new node of the same kind with a new uuid; the engine's copy brings name,
  // transform, flags, userData and (recursively) cloned children. Never rigged.
  override clone(recursive = true): this {
    const copy = new (this.constructor as new () => this)();
    copy.discardBuiltChildren();
    copy.copy(this, recursive);
    copy.adoptCopy(this);
    return copy;
  }

  // Drops the children the constructor built, before the source's are copied in.
  protected discardBuiltChildren(): void {}

  // Takes over the kind's own fields once the engine's copy is done.
  protected adoptCopy(source: this): void {
    giveOwnMaterials(this);
    this.classing = source.classing;
  }
}
