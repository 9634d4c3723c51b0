import { errorText } from '$lib/services/errors';
import type { TechnicalFileBlock, TechnicalFileState } from '$lib/services/technical-file';
import { fs, path } from '$lib/shell';
import type { SceneManager } from '../../core';
import { captureViewImage } from './capture-view';
import { pdfFileName } from './file-name';
import { blockPlaceholder, documentDefinition, imageElement, pageSeparator, PT_PER_MM, textFieldElement } from './pdf-content';
import { rasterizeBlock } from './rasterize-block';

export type PdfExportResult = { ok: true; filePath: string; filename: string } | { ok: false; error: string };

const VIEW_CAPTURE_SCALE = 3;
// Pixels at 96 per inch for a length in points.
const ptToCapturePx = (pt: number) => Math.round((pt * 96) / 72);

let exporting = false;

async function blockContent(block: TechnicalFileBlock, sceneManager: SceneManager): Promise<object | null> {
  const { rect } = block;
  const imageOr = (image: string | null, message: string) => (image ? imageElement(image, rect) : blockPlaceholder(rect, message));
  switch (block.type) {
    case 'viewport-image': {
      const config = block.config as TechnicalFileBlock<'viewport-image'>['config'];
      if (!config.viewId) return null;
      const width = ptToCapturePx(rect.w * PT_PER_MM);
      const height = ptToCapturePx(rect.h * PT_PER_MM);
      const image = await captureViewImage(sceneManager, config.viewId, width, height, VIEW_CAPTURE_SCALE);
      return imageOr(image, `View not found — ${config.viewName ?? config.viewId}`);
    }
    case 'scene-table': {
      const config = block.config as TechnicalFileBlock<'scene-table'>['config'];
      if (!config.setupId) return null;
      return imageOr(await rasterizeBlock(block, sceneManager), `Table could not be rendered — ${config.setupName ?? config.setupId}`);
    }
    case 'legend':
      return imageOr(await rasterizeBlock(block, sceneManager), 'Legend could not be rendered');
    case 'text-field':
      return textFieldElement((block.config as TechnicalFileBlock<'text-field'>['config']).paragraphs, rect);
    default:
      return null;
  }
}

async function pageContent(technicalFile: TechnicalFileState, sceneManager: SceneManager): Promise<object[]> {
  const content: object[] = [];
  for (const [index, page] of technicalFile.pages.entries()) {
    if (index > 0) content.push(pageSeparator());
    for (const block of page.blocks) {
      const element = await blockContent(block, sceneManager);
      if (element) content.push(element);
    }
  }
  return content;
}

type PdfMake = (typeof import('pdfmake/build/pdfmake'))['default'];

// pdfmake and its fonts are more than half of the editor's code: they load with the first
// export, not with every show opened. A failed load is tried again by the next export.
let pdfMakeLoad: Promise<PdfMake> | null = null;

function loadPdfMake(): Promise<PdfMake> {
  pdfMakeLoad ??= Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')]).then(
    ([{ default: pdfMake }, { default: vfs }]) => {
      pdfMake.addVirtualFileSystem(vfs);
      return pdfMake;
    },
    (error: unknown) => {
      pdfMakeLoad = null;
      throw error;
    }
  );
  return pdfMakeLoad;
}

async function pdfBytes(definition: object): Promise<Uint8Array> {
  const pdfMake = await loadPdfMake();
  return new Promise((resolve, reject) => {
    try {
      pdfMake.createPdf(definition).getBuffer(resolve);
    } catch (error) {
      reject(error);
    }
  });
}

// Lays out every page and writes the PDF into the exports folder. Errors before the layout
// (the path, the folder, a view capture) are thrown; pdfmake and the write answer failure.
export async function exportTechnicalFilePdf(
  technicalFile: TechnicalFileState,
  sceneManager: SceneManager,
  showName: string,
  exportsDir: string
): Promise<PdfExportResult> {
  if (exporting) return { ok: false, error: 'Export already in progress' };
  exporting = true;
  try {
    const filename = pdfFileName(showName);
    const filePath = await path.join(exportsDir, filename);
    await fs.mkdir(exportsDir, { recursive: true });
    const content = await pageContent(technicalFile, sceneManager);
    let bytes: Uint8Array;
    try {
      bytes = await pdfBytes(documentDefinition(content));
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
    try {
      await fs.writeFile(filePath, bytes);
    } catch (error) {
      await fs.remove(filePath).catch(() => undefined);
      return { ok: false, error: errorText(error) };
    }
    return { ok: true, filePath, filename };
  } finally {
    exporting = false;
  }
}
