import { EditorState, TextSelection } from 'prosemirror-state';
import { describe, expect, it } from 'vitest';
import type { TextParagraph } from '../show-document/records/technical-file';
import { markIsActive, setParagraphAttr, titleIsActive, toggleTitle } from './text-commands';
import { docToParagraphs, paragraphsToDoc, textFieldSchema } from './text-schema';

const paragraph = (runs: TextParagraph['runs'], fontSize = 'normal', align = 'left') => ({ runs, fontSize, align }) as TextParagraph;

function stateOf(paragraphs: TextParagraph[], from: number, to = from) {
  const doc = paragraphsToDoc(paragraphs);
  return EditorState.create({ doc, selection: TextSelection.create(doc, from, to) });
}

function apply(state: EditorState, command: typeof toggleTitle): EditorState {
  let next = state;
  command(state, (tr) => (next = state.apply(tr)));
  return next;
}

describe('text field schema', () => {
  it('round-trips bold and italic runs in one paragraph', () => {
    const paragraphs = [paragraph([{ text: 'Rig ' }, { text: 'A', bold: true, italic: true }, { text: ' left', italic: true }], 'large', 'center')];
    expect(docToParagraphs(paragraphsToDoc(paragraphs))).toEqual(paragraphs);
  });

  it.each([
    ['an empty list', [], [paragraph([{ text: '' }])]],
    ['empty runs and unknown sizes', [paragraph([{ text: '' }], 'huge', 'justify')], [paragraph([{ text: '' }])]]
  ])('normalises %s', (_name, input, expected) => {
    expect(docToParagraphs(paragraphsToDoc(input as TextParagraph[]))).toEqual(expected);
  });
});

describe('text commands', () => {
  const two = [paragraph([{ text: 'One' }]), paragraph([{ text: 'Two' }])];

  it('sets size and alignment on every paragraph that the selection touches', () => {
    const state = apply(stateOf(two, 2, 7), setParagraphAttr('align', 'right'));
    expect(docToParagraphs(state.doc).map((entry) => entry.align)).toEqual(['right', 'right']);
    const single = apply(stateOf(two, 2), setParagraphAttr('fontSize', 'small'));
    expect(docToParagraphs(single.doc).map((entry) => entry.fontSize)).toEqual(['small', 'normal']);
  });

  it('title makes the paragraph large and bold, and back', () => {
    const titled = apply(stateOf(two, 2), toggleTitle);
    expect(docToParagraphs(titled.doc)[0]).toEqual(paragraph([{ text: 'One', bold: true }], 'large'));
    expect(titleIsActive(titled)).toBe(true);
    const plain = apply(titled, toggleTitle);
    expect(docToParagraphs(plain.doc)).toEqual(two);
  });

  it('a mark counts as active when any selected text has it', () => {
    const state = stateOf([paragraph([{ text: 'ab' }, { text: 'cd', bold: true }])], 1, 5);
    expect(markIsActive(state, textFieldSchema.marks.bold)).toBe(true);
    expect(markIsActive(stateOf([paragraph([{ text: 'ab' }])], 2), textFieldSchema.marks.bold)).toBe(false);
  });
});
