import { DefaultLoadingManager } from 'three';

// A 1 × 1 white PNG.
export const WHITE_PIXEL =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/AAX+Av4N70a4AAAAAElFTkSuQmCC';

const IMAGE_ADDRESS = /\.(png|jpe?g|gif|bmp|tga|tiff?|webp)(\?.*)?$/i;

export const rewriteTextureAddress = (url: string) => (IMAGE_ADDRESS.test(url) ? WHITE_PIXEL : url);

let installed = false;

// Model files are shown without their external textures: every image named by file
// becomes a white pixel. Images embedded in the model data are kept.
export function installTextureRewrite(): void {
  if (installed) return;
  installed = true;
  DefaultLoadingManager.setURLModifier(rewriteTextureAddress);
}
