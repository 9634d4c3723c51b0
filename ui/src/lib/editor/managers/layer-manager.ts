import type { Object3D } from 'three';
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

  setActiveLayer(uuid: string | null): void {
    this.activeLayerId = uuid;
  }
}
