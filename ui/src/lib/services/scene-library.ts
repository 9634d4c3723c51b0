// The user's scene library: one index file of templates shared by every show, read and
// written whole on each operation.
import { invoke } from '$lib/shell';
import { getDataLayout } from './data_layout';
import { errorText } from './errors';
import { getDataDirectory } from './settings';

export interface LayerTemplateEntry {
  name: string;
  color: string;
  locked: boolean;
}

export interface LayerTemplate {
  name: string;
  layers: LayerTemplateEntry[];
}

export interface SceneLibraryIndex {
  trusses: unknown[];
  sceneObjects: unknown[];
  cameraTemplates: unknown[];
  layerTemplates: LayerTemplate[];
  tableSetupTemplates: unknown[];
  lastUpdate: number;
}

export interface LibrarySaveResult {
  success: boolean;
  error?: string;
}

interface DocumentReadResult {
  success: boolean;
  content?: string | null;
  error?: string;
}

const LISTS = ['trusses', 'sceneObjects', 'cameraTemplates', 'layerTemplates', 'tableSetupTemplates'] as const;

function libraryPath(): string | null {
  const root = getDataDirectory();
  return root ? `${getDataLayout(root).sceneLibrary}/scene-library-index.json` : null;
}

function emptyLibrary(): SceneLibraryIndex {
  return { trusses: [], sceneObjects: [], cameraTemplates: [], layerTemplates: [], tableSetupTemplates: [], lastUpdate: 0 };
}

// Missing or unreadable: the empty library.
export async function loadSceneLibrary(): Promise<SceneLibraryIndex> {
  const path = libraryPath();
  if (!path) return emptyLibrary();
  try {
    const answer = await invoke<DocumentReadResult>('read_user_library', { path });
    if (!answer.success || !answer.content) return emptyLibrary();
    const stored = JSON.parse(answer.content) as Partial<SceneLibraryIndex>;
    const library = emptyLibrary();
    for (const key of LISTS) if (Array.isArray(stored[key])) (library[key] as unknown[]) = stored[key] as unknown[];
    library.lastUpdate = typeof stored.lastUpdate === 'number' ? stored.lastUpdate : 0;
    return library;
  } catch (error) {
    console.error('Failed to load scene library:', error);
    return emptyLibrary();
  }
}

export async function saveSceneLibrary(library: SceneLibraryIndex): Promise<LibrarySaveResult> {
  const path = libraryPath();
  if (!path) return { success: false, error: 'Scene library path is not configured' };
  try {
    library.lastUpdate = Date.now();
    return await invoke<LibrarySaveResult>('write_user_library', { path, content: JSON.stringify(library, null, 2) });
  } catch (error) {
    return { success: false, error: errorText(error) || 'Unknown error' };
  }
}

// Replaces the first template of the same name in place, else appends.
export async function saveLayerTemplate(template: LayerTemplate): Promise<LibrarySaveResult> {
  const library = await loadSceneLibrary();
  const index = library.layerTemplates.findIndex((entry) => entry.name === template.name);
  if (index >= 0) library.layerTemplates[index] = template;
  else library.layerTemplates.push(template);
  return saveSceneLibrary(library);
}

export async function removeLayerTemplate(name: string): Promise<LibrarySaveResult> {
  const library = await loadSceneLibrary();
  library.layerTemplates = library.layerTemplates.filter((entry) => entry.name !== name);
  return saveSceneLibrary(library);
}
