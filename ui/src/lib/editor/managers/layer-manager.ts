import type { Object3D } from 'three';
import { isEffectivelyHidden, isInLockedLayer, MVRLayer, rawParent } from '../scene-model';
import { Manager } from './manager';
import { showChange, type ShowChange } from './show-change';

// The show's layers (the layer nodes directly under the scene) and the active layer. Each
// edit of a layer that is there tells `edited` what it changed.
export class LayerManager extends Manager {
  private activeLayerId: string | null = null;

  // onRemoving: called with a layer about to leave the scene (the rigging lets go of it).
  constructor(
    private readonly scene: Object3D,
    private readonly onRemoving: (layer: Object3D) => void = () => {},
    private readonly edited: (change: ShowChange) => void = () => {}
  ) {
    super();
  }

  getLayers(): Object3D[] {
    return this.scene.children.filter((child) => child.type === 'MVRLayer');
  }

  getActiveLayerId(): string | null {
    return this.activeLayerId;
  }

  getActiveLayer(): Object3D | null {
    return this.findLayer(this.activeLayerId);
  }

  setActiveLayer(uuid: string | null): void {
    if (uuid === this.activeLayerId) return;
    this.activeLayerId = uuid;
    this.edited(showChange.records());
  }

  // A new object of the show, in the active layer or else in the scene; with `keepWorld` it
  // keeps its place in the world.
  place(object: Object3D, { keepWorld = false } = {}): void {
    const parent = this.getActiveLayer() ?? this.scene;
    if (keepWorld) parent.attach(object);
    else parent.add(object);
    this.edited(showChange.drawn([object]));
  }

  // A new last child of the scene; it becomes the active layer when none is active.
  createLayer(name: string, colour?: string): MVRLayer {
    const layer = new MVRLayer(name);
    if (colour !== undefined) layer.userData.layerColor = colour;
    this.scene.add(layer);
    if (!this.getActiveLayer()) this.activeLayerId = layer.uuid;
    this.edited(showChange.drawn([layer]));
    return layer;
  }

  // The layer shown or hidden, if there is one.
  setVisibility(uuid: string, visible: boolean): Object3D | null {
    const layer = this.findLayer(uuid);
    if (layer && layer.visible !== visible) {
      layer.visible = visible;
      this.edited(showChange.drawn([layer]));
    }
    return layer;
  }

  renameLayer(uuid: string, name: string): void {
    const layer = this.findLayer(uuid);
    if (!layer || layer.name === name) return;
    layer.name = name;
    this.edited(showChange.stored([layer]));
  }

  // The layer given the colour, if there is one.
  setColor(uuid: string, colour: string): Object3D | null {
    const layer = this.findLayer(uuid);
    if (layer && layer.userData.layerColor !== colour) {
      layer.userData.layerColor = colour;
      this.edited(showChange.drawn([layer]));
    }
    return layer;
  }

  setLocked(uuid: string, locked: boolean): void {
    const layer = this.findLayer(uuid);
    if (!layer || this.isLocked(layer) === locked) return;
    layer.userData.locked = locked;
    this.edited(showChange.stored([layer]));
  }

  isLocked(layer: Object3D): boolean {
    return layer.userData.locked === true;
  }

  isInLockedLayer(object: Object3D): boolean {
    return isInLockedLayer(object, rawParent);
  }

  isEffectivelyHidden(object: Object3D): boolean {
    return isEffectivelyHidden(object, rawParent);
  }

  // Answers the removed layer, or null when there was none with that uuid.
  deleteLayer(uuid: string): Object3D | null {
    const layer = this.findLayer(uuid);
    if (!layer) return null;
    this.onRemoving(layer);
    this.scene.remove(layer);
    if (this.activeLayerId === uuid) this.activeLayerId = this.getLayers()[0]?.uuid ?? null;
    this.edited(showChange.drawn([layer]));
    return layer;
  }

  // After a load or an import: an active layer that is gone gives way to the first one.
  initFromScene(): void {
    const layers = this.getLayers();
    if (layers.length === 0) this.activeLayerId = null;
    else if (!this.getActiveLayer()) this.activeLayerId = layers[0].uuid;
  }

  private findLayer(uuid: string | null): Object3D | null {
    return this.getLayers().find((layer) => layer.uuid === uuid) ?? null;
  }
}
