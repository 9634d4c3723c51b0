import type { Object3D } from 'three';
import { childRecords, defaultNodeName, giveOwnMaterials, hydrate, matrixText, type Props } from './node-common';
import type { NodeRecord } from './records';
import { WatchedGroup } from './tree-watch';
import { newUuid } from './uuid';

// "#rrggbb", the one form of colour a colour field holds and a show writes for a layer.
export const isFullHexColor = (colour: string): boolean => /^#[0-9a-f]{6}$/i.test(colour);

export const LAYER_COLOR_CYCLE = [
  '#3b82f6',
  '#ef4444',
  '#22c55e',
  '#f59e0b',
  '#8b5cf6',
  '#ec4899',
  '#14b8a6',
  '#f97316'
];

// One counter for the whole program: every constructed layer takes the next colour.
let layerColorCounter = 0;

function nextLayerColor(): string {
  const color = LAYER_COLOR_CYCLE[layerColorCounter % LAYER_COLOR_CYCLE.length];
  layerColorCounter += 1;
  return color;
}

export class MVRLayer extends WatchedGroup {
  override readonly type: string = 'MVRLayer';
  readonly mvrType: string = 'Layer';

  constructor(name = '', uuid?: string) {
    super();
    this.name = name || defaultNodeName('Layer');
    this.uuid = uuid ?? newUuid();
    this.userData.layerColor = nextLayerColor();
  }

  static build(props: Props = {}): MVRLayer {
    return hydrate(new MVRLayer(), props);
  }

  setMVRMatrix(x: number, y: number, z: number): void {
    this.position.set(x, y, z);
    this.rotation.set(0, 0, 0);
    this.scale.set(1, 1, 1);
    this.updateMatrix();
  }

  getMVRMatrix(): string {
    return matrixText(this.matrix);
  }

  addChild(node: Object3D): void {
    this.add(node);
  }

  removeChild(node: Object3D): void {
    this.remove(node);
  }

  toMVR(): NodeRecord {
    return {
      type: this.mvrType,
      uuid: this.uuid,
      name: this.name,
      matrix: this.matrix.toArray(),
      children: childRecords(this)
    };
  }

  // The clone takes the next cycle colour, then the copied userData restores the source's.
  override clone(recursive = true): this {
    const copy = new (this.constructor as new () => this)();
    copy.copy(this, recursive);
    giveOwnMaterials(copy);
    return copy;
  }
}
