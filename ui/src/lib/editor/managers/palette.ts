import { isFullHexColor } from '../scene-model';

// The colours offered by the layer and class drawers; entry i is palette[i modulo 6].
export const layerColorPalette = ['#4f8ef7', '#f74f4f', '#4ff77a', '#f7c44f', '#c44ff7', '#4ff7f7'] as const;

// Shown wherever a layer or class has no colour of its own.
export const NO_COLOR = '#888';

export function paletteColor(index: number): string {
  return layerColorPalette[index % layerColorPalette.length];
}


// What a colour field shows for a colour: it holds only "#rrggbb" and shows any other text
// as black, so "#rgb" is written out and anything else shows as the no-colour grey.
export function colorFieldValue(colour: string | undefined): string {
  if (colour && isFullHexColor(colour)) return colour;
  const short = colour && /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(colour);
  const [r, g, b] = short ? short.slice(1) : NO_COLOR.slice(1);
  return `#${r}${r}${g}${g}${b}${b}`;
}
