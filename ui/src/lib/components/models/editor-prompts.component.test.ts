import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mvrImportProgress } from '$lib/services/mvr-import';
import { notifications } from '$lib/services/notifications.svelte';
import { clearScaleReview, scaleReviewItems } from '$lib/services/scale-review-items';
import MvrImportProgress from './MvrImportProgress.svelte';
import ScaleReviewPrompt from './ScaleReviewPrompt.svelte';

afterEach(() => {
  vi.restoreAllMocks();
  mvrImportProgress.clear();
  clearScaleReview();
});

describe('MVR import progress', () => {
  it.each([
    [null, 'Importing MVR…', true],
    [{ stage: 'parsing' }, 'Parsing scene', true],
    [{ stage: 'building', completed: 3, total: 12 }, 'Building geometry 3 / 12', false]
  ])('covers the view below the toolbar: %j shows "%s", a spinner: %s', (progress, text, spinner) => {
    mvrImportProgress.set(progress);
    render(MvrImportProgress);
    const overlay = screen.getByTestId('mvr-import-overlay');
    expect(overlay.className).toMatch(/\binset-x-0\b.*\btop-10\b.*\bbottom-0\b/);
    expect(screen.getByTestId('mvr-import-progress').textContent).toBe(text);
    expect(overlay.querySelector('[role="status"] svg, svg[role="status"], .animate-spin') !== null).toBe(spinner);
  });
});

describe('scale check prompt', () => {
  it('says so once when models look mis-scaled, then offers the round button', async () => {
    const info = vi.spyOn(notifications, 'info');
    render(ScaleReviewPrompt, { onApplied: () => {} });
    scaleReviewItems.set([
      { relativePath: 'models/stage.glb', name: 'Stage', objects: [new Object3D()], detectedMaxDim: 12000, renderedMaxDim: 12000 }
    ]);
    expect(await screen.findByText('Scale check — imported scenery')).toBeTruthy();
    expect(info.mock.calls).toEqual([['Some imported models look mis-scaled — review their scale.']]);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Close' }));
    expect(await screen.findByRole('button', { name: '⚠ Scale check (1)' })).toBeTruthy();
  });
});
