import type { Object3D } from 'three';
import { Manager } from './manager';

// The selected objects, in selection order.
export class SelectionManager extends Manager {
  private selected: Object3D[] = [];

  constructor(private readonly onChange: (objects: Object3D[]) => void) {
    super();
  }

  getSelectedObjects(): Object3D[] {
    return [...this.selected];
  }

  selectMultiple(objects: Object3D[]): void {
    this.selected = [...new Set(objects)];
    this.onChange(this.getSelectedObjects());
  }

  clearSelection(): void {
    if (this.selected.length === 0) return;
    this.selected = [];
    this.onChange([]);
  }
}
