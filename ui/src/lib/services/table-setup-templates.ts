// Table setups kept as templates in the scene library, shared by all shows.
import { invoke } from '$lib/shell';
import type { TableSetup } from '$lib/editor/table/table-setup';
import { getDataLayout } from './data_layout';
import { errorText } from './errors';
import { getDataDirectory, isDataDirectoryConfigured } from './settings';

export type TableSetupTemplate = Omit<TableSetup, 'id'>;

export interface TemplateWriteResult {
  success: boolean;
  error?: string;
}

interface DocumentReadResult {
  success: boolean;
  content?: string | null;
  error?: string;
}

type SceneLibrary = Record<string, unknown> & { tableSetupTemplates: TableSetupTemplate[]; lastUpdate: number };

const LIBRARY_LISTS = ['trusses', 'sceneObjects', 'cameraTemplates', 'layerTemplates', 'tableSetupTemplates'];
const NOT_CONFIGURED = 'Scene library path is not configured';

// A setup without its id and without the filters that name objects of one show.
export function tableSetupToTemplate(setup: TableSetup): TableSetupTemplate {
  const { typeIn, advanced } = setup.filters ?? {};
  const template: TableSetupTemplate = {
    name: setup.name,
    visibleColumnIds: [...setup.visibleColumnIds],
    sort: setup.sort.map((key) => ({ ...key })),
    filters: {
      ...(typeIn && { typeIn: [...typeIn] }),
      ...(advanced && { advanced: advanced.map((expression) => ({ ...expression })) })
    }
  };
  if (setup.aggregates) {
    template.aggregates = {
      columns: (setup.aggregates.columns ?? []).map((entry) => ({ ...entry })),
      groupByColumnId: setup.aggregates.groupByColumnId
    };
  }
  return template;
}

function libraryPath(): string | null {
  return isDataDirectoryConfigured() ? `${getDataLayout(getDataDirectory()).sceneLibrary}/scene-library-index.json` : null;
}

// A missing or unreadable library counts as empty lists; its other entries are kept as they are.
async function readLibrary(path: string): Promise<SceneLibrary> {
  const empty = (): SceneLibrary =>
    ({ ...Object.fromEntries(LIBRARY_LISTS.map((key) => [key, []])), lastUpdate: 0 }) as SceneLibrary;
  try {
    const answer = await invoke<DocumentReadResult>('read_user_library', { path });
    if (!answer.success || !answer.content) return empty();
    const parsed = JSON.parse(answer.content);
    const library = { ...empty(), ...parsed } as SceneLibrary;
    if (!Array.isArray(library.tableSetupTemplates)) library.tableSetupTemplates = [];
    return library;
  } catch (error) {
    console.error('[sceneLibrary] Failed to load scene library:', errorText(error));
    return empty();
  }
}

async function changeTemplates(change: (templates: TableSetupTemplate[]) => TableSetupTemplate[]): Promise<TemplateWriteResult> {
  const path = libraryPath();
  if (!path) return { success: false, error: NOT_CONFIGURED };
  try {
    const library = await readLibrary(path);
    library.tableSetupTemplates = change(library.tableSetupTemplates);
    library.lastUpdate = Date.now();
    const answer = await invoke<TemplateWriteResult>('write_user_library', { path, content: JSON.stringify(library, null, 2) });
    return answer.success ? { success: true } : { success: false, error: answer.error };
  } catch (error) {
    return { success: false, error: errorText(error) };
  }
}

export async function loadTableSetupTemplates(): Promise<TableSetupTemplate[]> {
  const path = libraryPath();
  return path ? (await readLibrary(path)).tableSetupTemplates : [];
}

// Replaces the template of the same name in place, else appends it.
export function saveTableSetupTemplate(template: TableSetupTemplate): Promise<TemplateWriteResult> {
  return changeTemplates((templates) => {
    const at = templates.findIndex((entry) => entry.name === template.name);
    return at < 0 ? [...templates, template] : templates.map((entry, index) => (index === at ? template : entry));
  });
}

export function removeTableSetupTemplate(name: string): Promise<TemplateWriteResult> {
  return changeTemplates((templates) => templates.filter((entry) => entry.name !== name));
}
