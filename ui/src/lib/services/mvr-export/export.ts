// Writes the open show as an MVR archive: the save dialog, the records and the `export_mvr` call.
import type { Object3D } from 'three';
import { dialog, invoke } from '$lib/shell';
import type { TreeView } from '$lib/editor/show-document/tree-view';
import { buildMvrData, collectFixtureTypeFiles, collectPositionEntries, positionList } from './build';
import type { EmbedEntry, EmbedMap, ExportMvrResult, MvrData, ShowData } from './records';

export interface MvrExportOptions {
  gdtfDir: string;
  mvrDir: string;
  files3dDir?: string;
}

// The scene as the export reads it: its tree through the gizmo's true-parent view.
export interface ExportableScene extends Object3D {
  transform: TreeView;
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

export function buildShowData(
  scene: ExportableScene,
  showName: string,
  options: MvrExportOptions
): { show: ShowData; filesToEmbed: EmbedEntry[] } {
  const embeds: EmbedMap = new Map();
  const walk = { view: scene.transform, embeds, files3dDir: options.files3dDir ?? '' };
  const objects = scene.children
    .filter((child) => child.type === 'MVRLayer')
    .map((layer) => buildMvrData(layer, walk))
    .filter((record): record is MvrData => record !== null);
  if (options.gdtfDir !== '') for (const record of objects) collectFixtureTypeFiles(record, options.gdtfDir, embeds);
  logEmbeds(embeds);
  const positions = new Map<string, string>();
  for (const record of objects) collectPositionEntries(record, positions);
  const filesToEmbed = [...embeds].map(([archiveName, sourcePath]) => ({ archiveName, sourcePath }));
  return { show: { name: showName, objects, positions: positionList(positions) }, filesToEmbed };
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
  const { show, filesToEmbed } = buildShowData(scene, showRecord.name ?? '', options);
  return invoke<ExportMvrResult>('export_mvr', { showJson: JSON.stringify(show), outputPath, filesToEmbed });
}
