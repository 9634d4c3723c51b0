import { writeVersioned } from '$lib/services/document-file';
import { errorText } from '$lib/services/errors';
import type { TechnicalFileBlock, TechnicalFileState } from '../../show-document/records/technical-file';
import { fs, path } from '$lib/shell';
import type { SceneManager } from '../../core';
import { captureViewImage } from './capture-view';
import { pdfFileName } from './file-name';
import { blockPlaceholder, documentDefinition, imageElement, pageSeparator, PT_PER_MM, textFieldElement } from './pdf-content';
import { rasterizeBlock } from './rasterize-block';

// `rowsLeftOut`: the scene-table rows that their blocks could not hold, in the whole file.
export type PdfExportResult = { ok: true; filePath: string; filename: string; rowsLeftOut: number } | { ok: false; error: string };

const VIEW_CAPTURE_SCALE = 3;
// Pixels at 96 per inch for a length in points.
const ptToCapturePx = (pt: number) => Math.round((pt * 96) / 72);

let exporting = false;

// A block's element, if it has one, and the table rows it leaves out.
interface BlockContent {
  element: object | null;
  rowsLeftOut: number;
}

const only = (element: object | null): BlockContent => ({ element, rowsLeftOut: 0 });

async function blockContent(block: TechnicalFileBlock, sceneManager: SceneManager): Promise<BlockContent> {
  const { rect } = block;
  const imageOr = (image: string | null, message: string) => (image ? imageElement(image, rect) : blockPlaceholder(rect, message));
  const rasterized = async (message: string): Promise<BlockContent> => {
    const raster = await rasterizeBlock(block, sceneManager);
    return { element: imageOr(raster?.image ?? null, message), rowsLeftOut: raster?.rowsLeftOut ?? 0 };
  };
  switch (block.type) {
    case 'viewport-image': {
      const config = block.config as TechnicalFileBlock<'viewport-image'>['config'];
      if (!config.viewId) return only(null);
      const width = ptToCapturePx(rect.w * PT_PER_MM);
      const height = ptToCapturePx(rect.h * PT_PER_MM);
      const image = await captureViewImage(sceneManager, config.viewId, width, height, VIEW_CAPTURE_SCALE);
      return only(imageOr(image, `View not found — ${config.viewName ?? config.viewId}`));
    }
    case 'scene-table': {
      const config = block.config as TechnicalFileBlock<'scene-table'>['config'];
      if (!config.setupId) return only(null);
      return rasterized(`Table could not be rendered — ${config.setupName ?? config.setupId}`);
    }
    case 'legend':
      return rasterized('Legend could not be rendered');
    case 'text-field':
      return only(textFieldElement((block.config as TechnicalFileBlock<'text-field'>['config']).paragraphs, rect));
    default:
      return only(null);
  }
}

// Every page's elements in block order, so later blocks lie over earlier ones as on the page.
async function pageContent(technicalFile: TechnicalFileState, sceneManager: SceneManager) {
  const content: object[] = [];
  let rowsLeftOut = 0;
  for (const [index, page] of technicalFile.pages.entries()) {
    if (index > 0) content.push(pageSeparator());
    for (const block of page.blocks) {
      const { element, rowsLeftOut: left } = await blockContent(block, sceneManager);
      if (element) content.push(element);
      rowsLeftOut += left;
    }
  }
  return { content, rowsLeftOut };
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
    const { content, rowsLeftOut } = await pageContent(technicalFile, sceneManager);
    let bytes: Uint8Array;
    try {
      bytes = await pdfBytes(documentDefinition(content));
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
    try {
      // An earlier PDF of the name is replaced only by a whole one.
      await writeVersioned(filePath, [bytes]);
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
    return { ok: true, filePath, filename, rowsLeftOut };
  } finally {
    exporting = false;
  }
}
