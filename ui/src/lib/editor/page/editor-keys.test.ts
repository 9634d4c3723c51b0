import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { editorKeyTargets } from '../testing/editor-key-targets';
import { handleEditorKeyDown, nextLayerIndex } from './editor-keys';

const targets = () => editorKeyTargets(['properties', 'info'], true);

class FakeHTMLElement extends EventTarget {
  readonly tagName = 'INPUT';
  readonly isContentEditable = false;
}

beforeAll(() => vi.stubGlobal('HTMLElement', FakeHTMLElement));
afterAll(() => vi.unstubAllGlobals());

function press(key: string, options: Partial<KeyboardEvent> & { inField?: boolean } = {}) {
  const { inField, ...modifiers } = options;
  const event = {
    key,
    code: /^\d$/.test(key) ? `Digit${key}` : '',
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    target: inField ? new FakeHTMLElement() : null,
    preventDefault: vi.fn(),
    ...modifiers
  } as unknown as KeyboardEvent & { preventDefault: ReturnType<typeof vi.fn> };
  return event;
}

describe('editor keys', () => {
  it.each([
    ['Ctrl+S', press('s', { ctrlKey: true }), 'save', undefined],
    ['Ctrl+S typed in a field', press('s', { ctrlKey: true, inField: true }), 'save', undefined],
    ['Ctrl+Shift+S', press('S', { ctrlKey: true, shiftKey: true }), 'saveAs', undefined],
    ['Ctrl+Q, as the Exit tooltip says', press('q', { ctrlKey: true }), 'exit', undefined],
    ['Ctrl+Q typed in a field', press('q', { ctrlKey: true, inField: true }), 'exit', undefined],
    ['?', press('?', { shiftKey: true }), 'openShortcutHelp', undefined],
    ['2', press('2'), 'toggleDrawer', 'info'],
    ['[', press('['), 'cycleActiveLayer', -1],
    [']', press(']'), 'cycleActiveLayer', 1],
    ['Ctrl+R', press('r', { ctrlKey: true }), 'setTransformMode', 'rotate'],
    ['Ctrl+L', press('l', { ctrlKey: true }), 'toggleLabels', undefined],
    ['T', press('T', { shiftKey: true }), 'setTransformMode', 'translate']
  ])('%s', (_, event, action, argument) => {
    const target = targets();
    handleEditorKeyDown(event, target);
    expect(target[action]).toHaveBeenCalledTimes(1);
    if (argument !== undefined) expect(target[action]).toHaveBeenCalledWith(argument);
    expect(event.preventDefault).toHaveBeenCalled();
  });

  it.each([
    ['t typed in a field', press('t', { inField: true })],
    ['q without Ctrl', press('q')],
    ['? typed in a field', press('?', { inField: true })],
    ['l typed in a field', press('l', { inField: true })],
    ['3 with two drawers', press('3')],
    ['Ctrl+1', press('1', { ctrlKey: true })]
  ])('%s does nothing', (_, event) => {
    const target = targets();
    handleEditorKeyDown(event, target);
    for (const action of ['save', 'saveAs', 'exit', 'openShortcutHelp', 'toggleDrawer', 'cycleActiveLayer', 'toggleLabels', 'setTransformMode']) {
      expect(target[action]).not.toHaveBeenCalled();
    }
  });

  it('Escape cancels an armed truss pick, in a field too, and only then', () => {
    const target = targets();
    handleEditorKeyDown(press('Escape'), target);
    expect(target.cancelTrussPicks).not.toHaveBeenCalled();
    vi.mocked(target.isTrussPickArmed).mockReturnValue(true);
    handleEditorKeyDown(press('Escape', { inField: true }), target);
    expect(target.cancelTrussPicks).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['B active, [', 1, -1, 0],
    ['C active, ]', 2, 1, 0],
    ['none active, ]', -1, 1, 0],
    ['none active, [', -1, -1, 1]
  ])('with the layers A, B, C: %s', (_, active, step, next) => {
    expect(nextLayerIndex(active, step as -1 | 1, 3)).toBe(next);
  });

  it('toggles the library with A only while the canvas has the focus', () => {
    const focused = targets();
    const event = press('A', { shiftKey: true });
    handleEditorKeyDown(event, focused);
    expect(focused.toggleDrawer).toHaveBeenCalledWith('library');
    expect(event.preventDefault).toHaveBeenCalled();

    const elsewhere = targets();
    vi.mocked(elsewhere.canvasHasFocus).mockReturnValue(false);
    handleEditorKeyDown(press('a'), elsewhere);
    expect(elsewhere.toggleDrawer).not.toHaveBeenCalled();
  });
});
