import type { Object3D } from 'three';
import { Manager } from './manager';

export interface SelectionManagerOptions {
  scene: Object3D;
  onSelectionChange: (objects: Object3D[]) => void;
}

// The selected objects, in the order they were selected, and the copy clipboard.
export class SelectionManager extends Manager {
  readonly scene: Object3D;
  private selectedObjects: Object3D[] = [];
  private clipboard: Object3D[] = [];
  private readonly onSelectionChange: (objects: Object3D[]) => void;

  constructor({ scene, onSelectionChange }: SelectionManagerOptions) {
    super();
    this.scene = scene;
    this.onSelectionChange = onSelectionChange;
  }

  selectObject(object: Object3D): void {
    this.replace([object]);
  }

  addToSelection(object: Object3D): void {
    if (this.selectedObjects.includes(object)) return;
    this.replace([...this.selectedObjects, object]);
  }

  removeFromSelection(object: Object3D): void {
    this.replace(this.selectedObjects.filter((selected) => selected !== object));
  }

  toggleSelection(object: Object3D): void {
    if (this.selectedObjects.includes(object)) this.removeFromSelection(object);
    else this.addToSelection(object);
  }

  clearSelection(): void {
    this.replace([]);
  }

  selectMultiple(objects: Object3D[]): void {
    this.replace([...new Set(objects)]);
  }

  handleClick(object: Object3D, ctrlKey: boolean, metaKey: boolean): void {
    if (ctrlKey || metaKey) this.toggleSelection(object);
    else this.selectObject(object);
  }

  getSelectedObjects(): Object3D[] {
    return [...this.selectedObjects];
  }

  isEmpty(): boolean {
    return this.selectedObjects.length === 0;
  }

  copySelection(): void {
    this.clipboard = [...this.selectedObjects];
  }

  getClipboard(): Object3D[] {
    return [...this.clipboard];
  }

  private replace(objects: Object3D[]): void {
    this.selectedObjects = objects;
    this.onSelectionChange(this.getSelectedObjects());
  }
}
