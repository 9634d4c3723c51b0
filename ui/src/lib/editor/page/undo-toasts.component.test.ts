import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { tick } from 'svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import ToastStack from '$lib/components/frame/ToastStack.svelte';
import { MAX_TOASTS, notifications } from '$lib/services/notifications.svelte';
import type { SceneManager } from '../core/scene-manager';
import { domSceneManager } from '../testing/dom-scene';
import { fixtureOf } from '../testing/fixtures';
import { handleSceneKeyDown } from './scene-keys';

// happy-dom has no popovers, which the toast stack uses to stand above dialogs.
beforeAll(() => {
  HTMLElement.prototype.showPopover ??= () => {};
  HTMLElement.prototype.hidePopover ??= () => {};
});

afterEach(() => {
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
});

const UNDO = '{Control>}z{/Control}';
const REDO_SHIFT = '{Control>}{Shift>}z{/Shift}{/Control}';
const REDO_Y = '{Control>}y{/Control}';

// The keys pressed in turn and the toast each one adds, null for none.
const STEPS: [keys: string, told: string | null][] = [
  [UNDO, 'Undo: Duplicate 1 object(s)'],
  [UNDO, 'Undo: Auto-patch 1 fixture(s)'],
  [UNDO, 'Undo: Set address 2.17'],
  [UNDO, null],
  [REDO_SHIFT, 'Redo: Set address 2.17'],
  [REDO_Y, 'Redo: Auto-patch 1 fixture(s)'],
  [REDO_SHIFT, 'Redo: Duplicate 1 object(s)'],
  [REDO_Y, null]
];

describe('undo and redo keys', () => {
  it('show the label of the command taken back or made again, and nothing when that side is empty', async () => {
    render(ToastStack);
    const sceneManager: SceneManager = domSceneManager({ onKeyDown: (event) => handleSceneKeyDown(event, sceneManager, () => {}) });
    const spot = fixtureOf(10, { name: 'Spot 1', at: [1, 1] });
    sceneManager.createLayer('Main Layer').add(spot);
    sceneManager.patchManager.setAddress(spot, 2, 17);
    sceneManager.selection.selectObject(spot);
    const user = userEvent.setup();
    await user.keyboard('{Control>}d{/Control}');
    sceneManager.clearSelection();
    const shown = () => [...screen.getByRole('region', { name: 'Notifications' }).children].map((toast) => toast.querySelector('p')?.textContent?.trim());
    for (const [keys, told] of STEPS) {
      const before = shown();
      await user.keyboard(keys);
      await tick();
      expect([keys, shown()]).toEqual([keys, told ? [...before, told].slice(-MAX_TOASTS) : before]);
    }
  });
});
