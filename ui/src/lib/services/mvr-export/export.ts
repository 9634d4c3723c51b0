// Writes the open show as an MVR archive: the save dialog, the records and the `export_mvr` call.
import type { Object3D } from 'three';
import { dialog, invoke } from '$lib/shell';
import type { KeptRecords } from '$lib/editor/show-document/records/kept-records';
import type { TreeView } from '$lib/editor/scene-model/tree-view';
import { buildMvrData, collectFixtureTypeFiles, namedEntries, type MvrWalk } from './build';
import { keptXmlRecords } from './kept-elements';
import type { EmbedEntry, EmbedMap, ExportMvrResult, MvrData, ShowData } from './records';
import { removeShapeFiles, writeShapeFiles } from './shape-files';
import { ShapeModels, type ShapeModel } from './shape-models';

export interface MvrExportOptions {
  gdtfDir: string;
  mvrDir: string;
  files3dDir?: string;
}

// The scene as the export reads it: its tree through the gizmo's true-parent view, and what
// it kept of an imported file.
export interface ExportableScene extends Object3D {
  transform: TreeView;
  keptRecords: Pick<KeptRecords, 'mvrElements'>;
}

export function proposedMvrFileName(showName: string | undefined): string {
  const base = (showName || 'show')
    .replace(/\s+/g, '_')
    .replace(/[^A-Za-z0-9_-]/g, '')
    .toLowerCase();
  return `${base}.mvr`;
}

function logEmbeds(embeds: EmbedMap): void {
  console.log(`[export_mvr] packaging ${embeds.size} asset(s):`);
  for (const [archiveName, sourcePath] of embeds) console.log(`  - ${archiveName}  ←  ${sourcePath}`);
}

// The records of the show: every object under the scene (the native side writes the layers and
// lists what stands outside them), its classes and positions, the files to embed and the drawn
// shapes' models, which the export writes to their source paths.
export function buildShowData(
  scene: ExportableScene,
  showName: string,
  options: MvrExportOptions
): { show: ShowData; filesToEmbed: EmbedEntry[]; notWritten: string[]; shapes: ShapeModel[] } {
  const embeds: EmbedMap = new Map();
  const files3dDir = options.files3dDir ?? '';
  const walk: MvrWalk = { view: scene.transform, embeds, files3dDir, shapes: new ShapeModels(files3dDir), notWritten: [] };
  const objects = scene.transform
    .getDisplayChildren(scene)
    .map((child) => buildMvrData(child, walk))
    .filter((record): record is MvrData => record !== null);
  if (options.gdtfDir !== '') for (const record of objects) collectFixtureTypeFiles(record, options.gdtfDir, embeds);
  const kept = keptXmlRecords(scene.keptRecords.mvrElements, 'The scene', embeds, walk.files3dDir, walk.notWritten);
  logEmbeds(embeds);
  const filesToEmbed = [...embeds].map(([archiveName, sourcePath]) => ({ archiveName, sourcePath }));
  const show = {
    name: showName,
    objects,
    positions: namedEntries(scene, 'MVRPosition'),
    classes: namedEntries(scene, 'MVRClass'),
    kept
  };
  return { show, filesToEmbed, notWritten: walk.notWritten, shapes: walk.shapes.all() };
}

// What neither the records nor the archive hold, the records' own list first.
function withNotWritten(result: ExportMvrResult, notWritten: string[]): ExportMvrResult {
  const all = [...notWritten, ...(result.notWritten ?? [])];
  return result.success && all.length > 0 ? { ...result, notWritten: all } : result;
}

// Null when the user cancels the dialog; a rejected call passes on.
export async function exportSceneToMvr(
  scene: ExportableScene,
  showRecord: { name?: string },
  options: MvrExportOptions
): Promise<ExportMvrResult | null> {
  const fileName = proposedMvrFileName(showRecord.name);
  const outputPath = await dialog.save({
    defaultPath: options.mvrDir ? `${options.mvrDir}/${fileName}` : fileName,
    filters: [{ name: 'MVR Files', extensions: ['mvr'] }]
  });
  if (!outputPath) return null;
  const { show, filesToEmbed, notWritten, shapes } = buildShowData(scene, showRecord.name ?? '', options);
  try {
    await writeShapeFiles(shapes, options.files3dDir ?? '');
    const result = await invoke<ExportMvrResult>('export_mvr', { showJson: JSON.stringify(show), outputPath, filesToEmbed });
    return withNotWritten(result, notWritten);
  } finally {
    await removeShapeFiles(shapes);
  }
}
