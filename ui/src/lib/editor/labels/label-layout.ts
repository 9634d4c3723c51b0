// One label's lines laid out as pieces of the glyph atlas: each line centred on the label's
// middle, one line height apart, as one canvas of the label would draw them.
import { CELL_HEIGHT, LINE_HEIGHT, PAD_X, type GlyphAtlas, type Rgba } from './glyph-atlas';
import type { LabelLine } from './label-lines';

// Per piece: its atlas page; its quad's lower-left corner from the label's middle (y up) and
// its size, in pixels; its cell's top-left corner in the page; its colour.
export const PIECE_FLOATS = 11;

export interface LabelSprite {
  pieces: Float32Array;
  count: number;
}

// A canvas fills in black until it is given a colour it understands, then keeps its last one.
const BLACK: Rgba = [0, 0, 0, 1];

const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;
// Scripts whose letters look the same alone as inside a word; a line with others is one piece.
const UNJOINED =
  /^[\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}\p{Script=Common}\p{Script=Inherited}\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]*$/u;
const BIDI_CONTROLS = /[\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
const graphemes = typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

export function textPieces(text: string): string[] {
  if (PRINTABLE_ASCII.test(text)) return text.split('');
  if (!UNJOINED.test(text) || BIDI_CONTROLS.test(text)) return [text];
  return graphemes ? Array.from(graphemes.segment(text), ({ segment }) => segment) : Array.from(text);
}

export function buildLabelSprite(lines: LabelLine[], atlas: GlyphAtlas): LabelSprite {
  const laid: number[] = [];
  let fill = BLACK;
  lines.forEach((line, index) => {
    fill = atlas.colour(line.color) ?? fill;
    const glyphs = textPieces(line.text).map((piece) => atlas.glyph(piece));
    const lineWidth = glyphs.reduce((sum, glyph) => sum + (glyph?.advance ?? 0), 0);
    const middle = LINE_HEIGHT * ((lines.length - 1) / 2 - index);
    let x = -lineWidth / 2;
    for (const glyph of glyphs) {
      if (!glyph) continue;
      laid.push(glyph.page, x - PAD_X, middle - CELL_HEIGHT / 2, glyph.width, CELL_HEIGHT, glyph.x, glyph.y, ...fill);
      x += glyph.advance;
    }
  });
  return { pieces: Float32Array.from(laid), count: laid.length / PIECE_FLOATS };
}
