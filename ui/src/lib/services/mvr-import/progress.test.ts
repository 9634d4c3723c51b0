import { describe, expect, it } from 'vitest';
import { formatMvrImportProgress, mvrImportProgressPercent } from './progress.svelte';

describe('import progress', () => {
  it.each([
    [null, 'Importing MVR…', null],
    [{ stage: 'preparing' }, 'Preparing import…', null],
    [{ stage: 'extracting', completed: 3 }, 'Extracting resources…', null],
    [{ stage: 'parsing', completed: 25, total: 60 }, 'Parsing scene 25 / 60', 42],
    [{ stage: 'building', completed: 0, total: 10 }, 'Building geometry 0 / 10', 0],
    [{ stage: 'parsing', completed: 70, total: 60 }, 'Parsing scene 70 / 60', 100],
    [{ stage: 'parsing', completed: 5, total: 0 }, 'Parsing scene', null],
    [{ stage: 'writing', completed: 1, total: 2 }, 'Importing MVR… 1 / 2', 50]
  ])('shows %j as %j at %s percent', (progress, text, percent) => {
    expect(formatMvrImportProgress(progress)).toBe(text);
    expect(mvrImportProgressPercent(progress)).toBe(percent);
  });
});
