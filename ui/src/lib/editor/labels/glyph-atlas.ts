// The pieces of label text (a character, or a whole line of a script whose letters join), each
// drawn once, in white, into pages of canvas textures that every label draws its text from.
import { CanvasTexture, LinearFilter } from 'three';

const FONT_SIZE = 44;
const FONT = `${FONT_SIZE}px monospace`;
export const LINE_HEIGHT = Math.round(FONT_SIZE * 1.4);
// Room around a piece for strokes that reach past its advance or its line.
export const PAD_X = 6;
export const PAD_Y = 11;
export const CELL_HEIGHT = LINE_HEIGHT + 2 * PAD_Y;
// Empty pixels between cells, so that filtering never reaches a neighbour.
const GAP = 2;
const PAGE_WIDTH = 2048;
const FIRST_PAGE_HEIGHT = 256;
const MAX_PAGE_HEIGHT = 2048;
// Pages of 2048 × 2048 hold some 1,000 characters each.
const MAX_PAGES = 8;

// Where a piece lies: its page, the top-left corner and width of its cell in pixels, and how
// far it advances the line.
export interface Glyph {
  page: number;
  x: number;
  y: number;
  width: number;
  advance: number;
}

// An RGBA colour, each part from 0 to 1, as a canvas draws the CSS colour text.
export type Rgba = [number, number, number, number];

// Canvases in memory, not on the GPU: the pages go to the 3D view's texture as they are, and a
// GPU canvas would keep GPU memory of its own for each page and its text.
const DRAWING: CanvasRenderingContext2DSettings = { willReadFrequently: true };

export class AtlasPage {
  canvas: HTMLCanvasElement;
  private context: CanvasRenderingContext2D;
  texture: CanvasTexture;
  private rowX = GAP;
  private rowY = GAP;

  constructor(canvas: HTMLCanvasElement, context: CanvasRenderingContext2D) {
    this.canvas = canvas;
    this.context = context;
    canvas.width = PAGE_WIDTH;
    canvas.height = FIRST_PAGE_HEIGHT;
    this.texture = pageTexture(canvas);
  }

  get width(): number {
    return this.canvas.width;
  }

  get height(): number {
    return this.canvas.height;
  }

  // The top-left corner of a new cell of that width, the page grown when it must be; null when
  // the page is full.
  claim(width: number): { x: number; y: number } | null {
    if (this.rowX + width + GAP > PAGE_WIDTH) {
      this.rowX = GAP;
      this.rowY += CELL_HEIGHT + GAP;
    }
    while (this.rowY + CELL_HEIGHT + GAP > this.canvas.height) {
      if (this.canvas.height >= MAX_PAGE_HEIGHT) return null;
      this.grow();
    }
    const corner = { x: this.rowX, y: this.rowY };
    this.rowX += width + GAP;
    return corner;
  }

  draw(text: string, x: number, y: number): void {
    const { context } = this;
    context.font = FONT;
    context.textAlign = 'left';
    context.textBaseline = 'middle';
    context.fillStyle = '#ffffff';
    context.fillText(text, x + PAD_X, y + PAD_Y + LINE_HEIGHT / 2);
    this.texture.needsUpdate = true;
  }

  // Twice the height, the cells drawn so far kept in place.
  private grow(): void {
    const drawing = newContext();
    if (!drawing) throw new Error('No 2D drawing context for label text');
    const { canvas, context } = drawing;
    canvas.width = PAGE_WIDTH;
    canvas.height = this.canvas.height * 2;
    context.drawImage(this.canvas, 0, 0);
    this.free();
    this.canvas = canvas;
    this.context = context;
    this.texture = pageTexture(canvas);
  }

  // A canvas of no size gives its pixels back at once, not when it is collected.
  free(): void {
    this.texture.dispose();
    this.canvas.width = 0;
    this.canvas.height = 0;
  }
}

function pageTexture(canvas: HTMLCanvasElement): CanvasTexture {
  const texture = new CanvasTexture(canvas);
  texture.minFilter = LinearFilter;
  texture.generateMipmaps = false;
  return texture;
}

const newContext = (): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } | null => {
  const canvas = document.createElement('canvas');
  const context = canvas.getContext?.('2d', DRAWING) ?? null;
  return context ? { canvas, context } : null;
};

// A fill style that stays at whatever it was before was not understood.
const TRIAL_FILLS = ['#000000', '#ffffff'];

function parseFill(style: string): Rgba {
  if (style.startsWith('#')) {
    const value = Number.parseInt(style.slice(1, 7), 16);
    return [(value >> 16) / 255, ((value >> 8) & 255) / 255, (value & 255) / 255, 1];
  }
  const [r, g, b, a = 1] = (style.match(/[\d.]+/g) ?? []).map(Number);
  return [r / 255, g / 255, b / 255, a];
}

export class GlyphAtlas {
  readonly pages: AtlasPage[] = [];
  private readonly glyphs = new Map<string, Glyph | null>();
  private readonly colours = new Map<string, Rgba | null>();
  // Measures text and reads colours; null without a 2D context (no label text is drawn then).
  private readonly measure = newContext();
  private full = false;

  // The piece's cell, drawn on first use; null without a 2D context or once every page is full.
  glyph(text: string): Glyph | null {
    const known = this.glyphs.get(text);
    if (known !== undefined) return known;
    const glyph = this.place(text);
    this.glyphs.set(text, glyph);
    return glyph;
  }

  // The colour text as a canvas fills with it, or null when a canvas would not take it.
  colour(text: string): Rgba | null {
    const known = this.colours.get(text);
    if (known !== undefined) return known;
    const context = this.measure?.context;
    const styles = TRIAL_FILLS.map((trial) => {
      if (!context) return trial;
      context.fillStyle = trial;
      context.fillStyle = text;
      return String(context.fillStyle);
    });
    const colour = styles[0] === styles[1] ? parseFill(styles[0]) : null;
    this.colours.set(text, colour);
    return colour;
  }

  dispose(): void {
    for (const page of this.pages) page.free();
    this.pages.length = 0;
    this.glyphs.clear();
    if (this.measure) this.measure.canvas.width = this.measure.canvas.height = 0;
  }

  private place(text: string): Glyph | null {
    if (!this.measure || this.full) return null;
    const { context } = this.measure;
    context.font = FONT;
    const advance = context.measureText(text).width;
    const width = Math.min(Math.ceil(advance) + 2 * PAD_X, PAGE_WIDTH - 2 * GAP);
    for (let page = Math.max(0, this.pages.length - 1); ; page++) {
      if (page === this.pages.length && !this.addPage()) return null;
      const corner = this.pages[page].claim(width);
      if (!corner) continue;
      this.pages[page].draw(text, corner.x, corner.y);
      return { page, ...corner, width, advance };
    }
  }

  private addPage(): boolean {
    const drawing = newContext();
    if (!drawing || this.pages.length >= MAX_PAGES) {
      this.full = true;
      console.warn(`Labels: the label text takes more than ${MAX_PAGES} texture pages; further characters are left out`);
      return false;
    }
    this.pages.push(new AtlasPage(drawing.canvas, drawing.context));
    return true;
  }
}
