import { describe, expect, it } from 'vitest';
import { MVRLayer } from '../scene-model';
import { selectionStore } from './selection-store';

describe('selection store', () => {
  it('holds the uuids of the last selection', () => {
    const [a, b] = [new MVRLayer('a'), new MVRLayer('b')];
    selectionStore.setSelection([a, b]);
    selectionStore.setSelection([b]);
    expect([selectionStore.isSelected(a.uuid), selectionStore.isSelected(b.uuid)]).toEqual([false, true]);
    selectionStore.clear();
    expect(selectionStore.isSelected(b.uuid)).toBe(false);
  });
});
