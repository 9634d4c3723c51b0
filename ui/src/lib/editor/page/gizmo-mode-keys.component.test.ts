import userEvent from '@testing-library/user-event';
import { describe, expect, it, onTestFinished } from 'vitest';
import type { SceneManager } from '../core/scene-manager';
import type { ShowChange } from '../managers/show-change';
import type { TransformMode } from '../managers/transform-manager';
import { domSceneManager } from '../testing/dom-scene';
import { editorKeyTargets } from '../testing/editor-key-targets';
import { makeFixture } from '../testing/fixtures';
import { handleEditorKeyDown } from './editor-keys';
import { handleSceneKeyDown } from './scene-keys';

// A show of two fixtures with both of the page's key handlers listening, as the editor page
// installs them: the scene's through the scene manager, then the page's own.
function editorWithKeys() {
  const sceneManager: SceneManager = domSceneManager({ onKeyDown: (event) => handleSceneKeyDown(event, sceneManager, () => {}) });
  const spots = [makeFixture({ name: 'Spot 1' }), makeFixture({ name: 'Spot 2' })];
  sceneManager.createLayer('Main Layer').add(...spots);
  sceneManager.markClean();
  const targets = { ...editorKeyTargets(['hierarchy'], true), setTransformMode: (mode: TransformMode) => sceneManager.setTransformMode(mode) };
  const onPage = (event: KeyboardEvent) => handleEditorKeyDown(event, targets);
  window.addEventListener('keydown', onPage);
  onTestFinished(() => window.removeEventListener('keydown', onPage));
  const changes: ShowChange[] = [];
  sceneManager.subscribeToChanges((change) => changes.push(change));
  return { sceneManager, spots, changes };
}

const KEYS: [keys: string, mode: TransformMode][] = [
  ['s', 'scale'],
  ['r', 'rotate'],
  ['t', 'translate'],
  ['{Shift>}s{/Shift}', 'scale'],
  ['{Shift>}r{/Shift}', 'rotate'],
  ['{Shift>}t{/Shift}', 'translate'],
  ['{Control>}r{/Control}', 'rotate'],
  ['{Control>}t{/Control}', 'translate']
];

describe('gizmo mode keys', () => {
  it.each([
    ['nothing', 0],
    ['one fixture', 1],
    ['two fixtures', 2]
  ])('with %s selected switch the gizmo and leave the show as it was saved', async (_selection, count) => {
    const { sceneManager, spots, changes } = editorWithKeys();
    sceneManager.selection.selectMultiple(spots.slice(0, count));
    const user = userEvent.setup();
    for (const [keys, mode] of KEYS) {
      await user.keyboard(keys);
      expect([keys, sceneManager.getTransformMode()]).toEqual([keys, mode]);
    }
    expect(changes).toEqual([]);
    expect(sceneManager.hasUnsavedChanges()).toBe(false);
  });
});
