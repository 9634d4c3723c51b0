import { Schema, type Node as ProseMirrorNode } from 'prosemirror-model';
import type { TextAlign, TextFontSize, TextParagraph, TextRun } from '../show-document/records/technical-file';
import { emptyParagraph } from './block-defaults';

const fontSizes: readonly TextFontSize[] = ['small', 'normal', 'large'];
const aligns: readonly TextAlign[] = ['left', 'center', 'right'];

export const normalFontSize = (value: unknown): TextFontSize =>
  fontSizes.includes(value as TextFontSize) ? (value as TextFontSize) : 'normal';
export const normalAlign = (value: unknown): TextAlign => (aligns.includes(value as TextAlign) ? (value as TextAlign) : 'left');

export const textFieldSchema = new Schema({
  nodes: {
    doc: { content: 'paragraph+' },
    paragraph: {
      attrs: { fontSize: { default: 'normal' }, align: { default: 'left' } },
      content: 'text*',
      parseDOM: [
        {
          tag: 'p',
          getAttrs: (dom) => ({
            fontSize: normalFontSize((dom as HTMLElement).getAttribute('data-size')),
            align: normalAlign((dom as HTMLElement).getAttribute('data-align'))
          })
        }
      ],
      toDOM: (node) => ['p', { 'data-size': node.attrs.fontSize, 'data-align': node.attrs.align }, 0]
    },
    text: {}
  },
  marks: {
    bold: { parseDOM: [{ tag: 'strong' }, { tag: 'b' }], toDOM: () => ['strong', 0] },
    italic: { parseDOM: [{ tag: 'em' }, { tag: 'i' }], toDOM: () => ['em', 0] }
  }
});

export function paragraphsToDoc(paragraphs: TextParagraph[]): ProseMirrorNode {
  const { nodes, marks } = textFieldSchema;
  const list = paragraphs.length > 0 ? paragraphs : [emptyParagraph()];
  return nodes.doc.create(
    null,
    list.map((paragraph) =>
      nodes.paragraph.create(
        { fontSize: normalFontSize(paragraph.fontSize), align: normalAlign(paragraph.align) },
        (paragraph.runs ?? [])
          .filter((run) => run.text !== '')
          .map((run) =>
            textFieldSchema.text(run.text, [...(run.bold ? [marks.bold.create()] : []), ...(run.italic ? [marks.italic.create()] : [])])
          )
      )
    )
  );
}

export function docToParagraphs(doc: ProseMirrorNode): TextParagraph[] {
  const paragraphs: TextParagraph[] = [];
  doc.forEach((paragraph) => {
    const runs: TextRun[] = [];
    paragraph.forEach((text) => {
      const run: TextRun = { text: text.text ?? '' };
      if (text.marks.some((mark) => mark.type.name === 'bold')) run.bold = true;
      if (text.marks.some((mark) => mark.type.name === 'italic')) run.italic = true;
      runs.push(run);
    });
    paragraphs.push({
      runs: runs.length > 0 ? runs : [{ text: '' }],
      fontSize: normalFontSize(paragraph.attrs.fontSize),
      align: normalAlign(paragraph.attrs.align)
    });
  });
  return paragraphs.length > 0 ? paragraphs : [emptyParagraph()];
}

export const isEmptyText = (paragraphs: TextParagraph[]): boolean =>
  paragraphs.every((paragraph) => (paragraph.runs ?? []).every((run) => run.text === ''));
