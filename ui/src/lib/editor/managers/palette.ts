// The colours offered by the layer and class drawers; entry i is palette[i modulo 6].
export const layerColorPalette = ['#4f8ef7', '#f74f4f', '#4ff77a', '#f7c44f', '#c44ff7', '#4ff7f7'] as const;

// Shown wherever a layer or class has no colour of its own.
export const NO_COLOR = '#888';

export function paletteColor(index: number): string {
  return layerColorPalette[index % layerColorPalette.length];
}
