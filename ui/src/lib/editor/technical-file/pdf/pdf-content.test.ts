import { describe, expect, it } from 'vitest';
import type { TextParagraph } from '../../show-document/records/technical-file';
import { pdfFileName } from './file-name';
import { blockPlaceholder, imageElement, paragraphsToPdf } from './pdf-content';

const rect = { x: 55, y: 110, w: 105, h: 75 };

describe('technical file PDF content', () => {
  it.each([
    ['Main Stage: Day 1', 'main-stage--day-1-2025-03-14.pdf'],
    ['', '-2025-03-14.pdf'],
    ['A/B\\C*?"<>|  x', 'a-b-c-------x-2025-03-14.pdf'],
    ['Zürich Öffnung', 'zürich-öffnung-2025-03-14.pdf']
  ])('names the file of %j %s', (name, expected) => {
    expect(pdfFileName(name, new Date(2025, 2, 14, 23, 30))).toBe(expected);
  });

  it('places the default block at 155.903, 311.806 points, 297.633 × 212.595 points', () => {
    const element = imageElement('data:image/png;base64,', rect);
    expect(element.absolutePosition.x).toBeCloseTo(155.903, 3);
    expect(element.absolutePosition.y).toBeCloseTo(311.806, 3);
    expect(element.width).toBeCloseTo(297.633, 3);
    expect(element.height).toBeCloseTo(212.595, 3);
  });

  it('a placeholder is a grey rectangle followed by its message', () => {
    expect(blockPlaceholder({ x: 0, y: 0, w: 10, h: 20 }, 'View not found — Top')).toEqual({
      stack: [
        { canvas: [{ type: 'rect', x: 0, y: 0, w: 28.346, h: 56.692, color: '#e5e7eb' }] },
        { text: 'View not found — Top', fontSize: 8, color: '#6b7280', italics: true, margin: [4, 4, 4, 0] }
      ],
      absolutePosition: { x: 0, y: 0 }
    });
  });

  it('keeps bold and italic runs in one paragraph and sizes them by points', () => {
    const paragraphs: TextParagraph[] = [
      { runs: [{ text: 'a', bold: true }, { text: 'b', italic: true }, { text: 'c' }], fontSize: 'large', align: 'center' },
      { runs: [{ text: 'd' }], fontSize: 'small', align: 'left' }
    ];
    expect(paragraphsToPdf(paragraphs)).toEqual([
      { text: [{ text: 'a', bold: true }, { text: 'b', italics: true }, { text: 'c' }], fontSize: 16, alignment: 'center', margin: [0, 0, 0, 4] },
      { text: [{ text: 'd' }], fontSize: 10, alignment: 'left', margin: [0, 0, 0, 4] }
    ]);
  });
});
