import html2canvas from 'html2canvas-pro';
import { mount, tick, unmount, type Component } from 'svelte';
import type { TechnicalFileBlock } from '../../show-document/records/technical-file';
import type { SceneManager } from '../../core';
import { SCENE_MANAGER_CONTEXT } from '../../core/context';
import { dataBlockComponents, type DataBlockProps } from '../data-blocks';
import { PX_PER_MM } from '../page-geometry';
import { leaveOutRowsCutOff } from '../rows-cut-off';

const RASTER_SCALE = 3;

function pictureLoaded(picture: HTMLImageElement): Promise<void> {
  if (picture.complete) return Promise.resolve();
  return new Promise((resolve) => {
    picture.addEventListener('load', () => resolve(), { once: true });
    picture.addEventListener('error', () => resolve(), { once: true });
  });
}

const STYLE_SHEET_WAIT_MS = 5000;

// The clone that html2canvas draws from may fire its load before its style sheets arrive;
// a sheet that never comes is given up after a while.
function styleSheetsLoaded(clone: Document): Promise<unknown> {
  const links = [...clone.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].filter((link) => !link.sheet);
  const arrived = links.map(
    (link) =>
      new Promise((resolve) => {
        link.addEventListener('load', resolve, { once: true });
        link.addEventListener('error', resolve, { once: true });
      })
  );
  return Promise.race([Promise.all(arrived), new Promise((resolve) => setTimeout(resolve, STYLE_SHEET_WAIT_MS))]);
}

async function rendered(container: HTMLElement): Promise<void> {
  await tick();
  if (document.fonts) await document.fonts.ready;
  await Promise.all([...container.querySelectorAll('img')].map(pictureLoaded));
}

export interface RasterizedBlock {
  image: string;
  // The table's object rows that the block cannot hold (0 for a legend).
  rowsLeftOut: number;
}

// A legend or scene table drawn off screen at true scale into a PNG on a transparent ground,
// as the page shows it over the blocks beneath; null when it cannot be.
export async function rasterizeBlock(block: TechnicalFileBlock, sceneManager: SceneManager): Promise<RasterizedBlock | null> {
  if (block.type !== 'legend' && block.type !== 'scene-table') return null;
  const width = Math.max(1, Math.round(block.rect.w * PX_PER_MM));
  const height = Math.max(1, Math.round(block.rect.h * PX_PER_MM));
  const container = document.createElement('div');
  Object.assign(container.style, {
    position: 'fixed',
    left: '-100000px',
    top: '0',
    width: `${width}px`,
    height: `${height}px`,
    overflow: 'hidden'
  });
  document.body.appendChild(container);
  let mounted: Record<string, unknown> | null = null;
  try {
    const BlockComponent = dataBlockComponents[block.type] as Component<DataBlockProps<unknown>> | undefined;
    if (!BlockComponent) return null;
    mounted = mount(BlockComponent, {
      target: container,
      props: { config: block.config, scale: 1, onConfigChange: () => {}, onPopoverChange: () => {} },
      context: new Map([[SCENE_MANAGER_CONTEXT, { get: () => sceneManager }]])
    });
    await rendered(container);
    const rowsLeftOut = block.type === 'scene-table' ? leaveOutRowsCutOff(container).cut : 0;
    const canvas = await html2canvas(container, {
      backgroundColor: null,
      scale: RASTER_SCALE,
      width,
      height,
      windowWidth: width,
      windowHeight: height,
      logging: false,
      useCORS: true,
      onclone: styleSheetsLoaded
    });
    return { image: canvas.toDataURL('image/png'), rowsLeftOut };
  } catch (error) {
    console.error('[technicalFile] could not rasterise block', error);
    return null;
  } finally {
    try {
      if (mounted) await unmount(mounted);
    } finally {
      container.remove();
    }
  }
}
