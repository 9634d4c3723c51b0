import { CanvasTexture, LinearFilter, Sprite, SpriteMaterial } from 'three';
import type { LabelLine } from './label-lines';

export const LABEL_SPRITE_NAME = '__kalve_label__';

const FONT_SIZE = 44;
const FONT = `${FONT_SIZE}px monospace`;
const LINE_HEIGHT = Math.round(FONT_SIZE * 1.4);
const PADDING = FONT_SIZE * 0.5;
// World units of sprite height per line height.
const WORLD_PER_LINE = 0.2;

// A sprite drawing the lines centred, never hidden by geometry; empty without a 2D context.
export function buildLabelSprite(lines: LabelLine[]): Sprite {
  const sprite = new Sprite(new SpriteMaterial({ depthTest: false, transparent: true }));
  sprite.name = LABEL_SPRITE_NAME;
  const canvas = document.createElement('canvas');
  const context = canvas.getContext?.('2d');
  if (!context) return sprite;
  context.font = FONT;
  const widest = Math.max(...lines.map((line) => context.measureText(line.text).width));
  canvas.width = Math.ceil(widest) + 2 * PADDING;
  canvas.height = LINE_HEIGHT * lines.length + 2 * PADDING;
  // Resizing the canvas resets its drawing state.
  context.font = FONT;
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  lines.forEach((line, index) => {
    context.fillStyle = line.color;
    context.fillText(line.text, canvas.width / 2, PADDING + LINE_HEIGHT * (index + 0.5));
  });
  const texture = new CanvasTexture(canvas);
  texture.minFilter = LinearFilter;
  texture.generateMipmaps = false;
  sprite.material.map = texture;
  const height = WORLD_PER_LINE * (canvas.height / LINE_HEIGHT);
  sprite.scale.set((height * canvas.width) / canvas.height, height, 1);
  return sprite;
}

export function freeLabelSprite(sprite: Sprite): void {
  sprite.material.map?.dispose();
  sprite.material.dispose();
}
