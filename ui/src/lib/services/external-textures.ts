// Textures that a model names by file are never fetched: each becomes a 1 × 1 white image.
// Images embedded in the model data are kept.
import { DefaultLoadingManager } from 'three';

export const WHITE_PIXEL_PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/AAX+Av4N70a4AAAAAElFTkSuQmCC';

const IMAGE_FILE = /\.(png|jpe?g|gif|bmp|tga|tiff?|webp)(\?.*)?$/i;

export const replaceExternalTexture = (url: string): string => (IMAGE_FILE.test(url) ? WHITE_PIXEL_PNG : url);

let installed = false;

export function installExternalTextureReplacement(): void {
  if (installed) return;
  DefaultLoadingManager.setURLModifier(replaceExternalTexture);
  installed = true;
}
