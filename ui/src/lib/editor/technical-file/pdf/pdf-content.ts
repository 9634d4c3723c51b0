// pdfmake elements of the technical file, placed in points from the page's top-left corner.
import type { BlockRect, TextParagraph } from '../../show-document/records/technical-file';

export const PT_PER_MM = 2.8346;

const pdfFontSizes = { small: 10, normal: 12, large: 16 } as const;

const placedAt = ({ x, y }: BlockRect) => ({ absolutePosition: { x: x * PT_PER_MM, y: y * PT_PER_MM } });

export function imageElement(dataUrl: string, rect: BlockRect) {
  return { image: dataUrl, width: rect.w * PT_PER_MM, height: rect.h * PT_PER_MM, ...placedAt(rect) };
}

export function blockPlaceholder(rect: BlockRect, message: string) {
  return {
    stack: [
      { canvas: [{ type: 'rect', x: 0, y: 0, w: rect.w * PT_PER_MM, h: rect.h * PT_PER_MM, color: '#e5e7eb' }] },
      { text: message, fontSize: 8, color: '#6b7280', italics: true, margin: [4, 4, 4, 0] }
    ],
    ...placedAt(rect)
  };
}

export function paragraphsToPdf(paragraphs: TextParagraph[]) {
  return paragraphs.map((paragraph) => ({
    text: paragraph.runs.map((run) => ({
      text: run.text,
      ...(run.bold ? { bold: true } : {}),
      ...(run.italic ? { italics: true } : {})
    })),
    fontSize: pdfFontSizes[paragraph.fontSize] ?? pdfFontSizes.normal,
    alignment: paragraph.align,
    margin: [0, 0, 0, 4]
  }));
}

export const textFieldElement = (paragraphs: TextParagraph[], rect: BlockRect) => ({ stack: paragraphsToPdf(paragraphs), ...placedAt(rect) });

export const pageSeparator = () => ({ text: '', pageBreak: 'before' });

export const documentDefinition = (content: object[]) => ({ pageSize: 'A4', pageMargins: [0, 0, 0, 0], content });
