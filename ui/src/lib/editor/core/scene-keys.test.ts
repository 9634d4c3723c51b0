import { afterEach, describe, expect, it, vi } from 'vitest';
import { inputEvent, installFakeDom } from '../testing/fake-dom';
import { SceneManager } from './scene-manager';

afterEach(() => vi.unstubAllGlobals());

class FakeHTMLElement extends EventTarget {
  constructor(
    readonly tagName: string,
    readonly isContentEditable = false,
    readonly contentEditable = 'inherit'
  ) {
    super();
  }
}

describe('scene keys', () => {
  it.each<[string, () => EventTarget | null, boolean]>([
    ['an input', () => new FakeHTMLElement('INPUT'), false],
    ['a text area', () => new FakeHTMLElement('TEXTAREA'), false],
    ['a select', () => new FakeHTMLElement('SELECT'), false],
    ['a content-editable element', () => new FakeHTMLElement('DIV', true), false],
    ['an element marked content-editable', () => new FakeHTMLElement('SPAN', false, 'true'), false],
    ['a plain element', () => new FakeHTMLElement('DIV'), true],
    ['something that is not an element', () => new EventTarget(), true],
    ['no target', () => null, true]
  ])('a key aimed at %s reaches the scene key handler: %s', (_case, target, reaches) => {
    const dom = installFakeDom();
    vi.stubGlobal('HTMLElement', FakeHTMLElement);
    const onKeyDown = vi.fn();
    new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, onKeyDown });
    const event = inputEvent('keydown', { key: 'Delete' });
    Object.defineProperty(event, 'target', { value: target() });
    dom.window.dispatchEvent(event);
    expect(onKeyDown).toHaveBeenCalledTimes(reaches ? 1 : 0);
  });
});
