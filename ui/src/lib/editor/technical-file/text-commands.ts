// Toolbar commands of the text editor, on the text field schema.
import type { MarkType } from 'prosemirror-model';
import type { Command, EditorState } from 'prosemirror-state';
import { textFieldSchema } from './text-schema';

type ParagraphAttr = 'fontSize' | 'align';

const { bold } = textFieldSchema.marks;

// The paragraph that holds the start of the selection.
const startParagraph = (state: EditorState) => state.selection.$from.parent;

export const paragraphAttrIs = (state: EditorState, attr: ParagraphAttr, value: string): boolean =>
  startParagraph(state).attrs[attr] === value;

export function markIsActive(state: EditorState, type: MarkType): boolean {
  const { from, to, empty, $from } = state.selection;
  if (empty) return type.isInSet(state.storedMarks ?? $from.marks()) !== undefined;
  return state.doc.rangeHasMark(from, to, type);
}

// Sets the attribute on every paragraph that the selection touches.
export function setParagraphAttr(attr: ParagraphAttr, value: string): Command {
  return (state, dispatch) => {
    if (!dispatch) return true;
    const { from, to } = state.selection;
    const tr = state.tr;
    state.doc.nodesBetween(from, to, (node, pos) => {
      if (node.type !== textFieldSchema.nodes.paragraph) return true;
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, [attr]: value });
      return false;
    });
    dispatch(tr);
    return true;
  };
}

export const titleIsActive = (state: EditorState): boolean =>
  paragraphAttrIs(state, 'fontSize', 'large') && markIsActive(state, bold);

// Large and bold, or back to normal without bold, for the paragraph at the selection's start.
export const toggleTitle: Command = (state, dispatch) => {
  if (!dispatch) return true;
  const active = titleIsActive(state);
  setParagraphAttr('fontSize', active ? 'normal' : 'large')(state, (tr) => {
    const $from = tr.doc.resolve(tr.mapping.map(state.selection.from));
    const start = $from.start();
    const end = $from.end();
    if (active) tr.removeMark(start, end, bold);
    else tr.addMark(start, end, bold.create());
    dispatch(tr);
  });
  return true;
};
