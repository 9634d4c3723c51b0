import type { Object3D } from 'three';
import { MVRLayer } from '../scene-model';
import { Manager } from './manager';

// The show's layers and the active layer.
export class LayerManager extends Manager {
  private activeLayerId: string | null = null;

  constructor(private readonly scene: Object3D) {
    super();
  }

  getLayers(): Object3D[] {
    return this.scene.children.filter((child) => child.type === 'MVRLayer');
  }

  getActiveLayerId(): string | null {
    return this.activeLayerId;
  }

  getActiveLayer(): Object3D | null {
    return this.getLayers().find((layer) => layer.uuid === this.activeLayerId) ?? null;
  }

  // A new last child of the scene; it becomes the active layer when none is active.
  createLayer(name: string, colour?: string): MVRLayer {
    const layer = new MVRLayer(name);
    if (colour !== undefined) layer.userData.layerColor = colour;
    this.scene.add(layer);
    if (!this.getActiveLayer()) this.activeLayerId = layer.uuid;
    return layer;
  }

  setActiveLayer(uuid: string | null): void {
    this.activeLayerId = uuid;
  }

  setVisibility(uuid: string, visible: boolean): void {
    const layer = this.findLayer(uuid);
    if (layer) layer.visible = visible;
  }

  setLocked(uuid: string, locked: boolean): void {
    const layer = this.findLayer(uuid);
    if (layer) layer.userData.locked = locked;
  }

  private findLayer(uuid: string): Object3D | undefined {
    return this.getLayers().find((layer) => layer.uuid === uuid);
  }
}
