import type { Object3D } from 'three';
import { writable } from 'svelte/store';

// The uuids of the selected objects, for rows to mark themselves.
function createSelectionStore() {
  const { subscribe, set } = writable<ReadonlySet<string>>(new Set());
  let current: ReadonlySet<string> = new Set();
  const replace = (next: ReadonlySet<string>) => {
    current = next;
    set(next);
  };
  return {
    subscribe,
    setSelection(objects: readonly Object3D[]): void {
      replace(new Set(objects.map((object) => object.uuid).filter((uuid) => uuid)));
    },
    clear(): void {
      replace(new Set());
    },
    isSelected(uuid: string): boolean {
      return current.has(uuid);
    }
  };
}

export const selectionStore = createSelectionStore();
