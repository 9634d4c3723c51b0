// The user's scene library: templates of trusses, scene objects, cameras, layers and
// table setups shared by every show, in "scene-library-index.json". Every operation
// reads the file again and writes it whole; nothing is cached.
import { getDataLayout } from './data-layout';
import type { GeometryRecord } from './geometry-records';
import { changeLibraryIndex, listOf, readLibraryIndex, writeResultOf, type IndexFormat, type LibraryWriteResult } from './library-index';
import { getDataDirectory } from './settings';

export interface TrussTemplate {
  name: string;
  userData: Record<string, unknown>;
}

export interface SceneObjectTemplate {
  name: string;
  materialColor?: string;
  geometries?: GeometryRecord[];
  geometry?: GeometryRecord;
}

export interface CameraTemplatePreset {
  name: string;
  position: { x: number; y: number; z: number };
  target: { x: number; y: number; z: number };
  zoom: number;
  projection: string;
  renderMode?: string;
}

export interface CameraTemplate {
  name: string;
  cameras: CameraTemplatePreset[];
}

export interface LayerTemplateEntry {
  name: string;
  color: string;
  locked: boolean;
}

export interface LayerTemplate {
  name: string;
  layers: LayerTemplateEntry[];
}

export interface TableSetupSortKey {
  columnId: string;
  direction: string;
}

export interface TableSetupFilterExpression {
  columnId: string;
  op: string;
  value: string;
}

export interface TableSetupAggregates {
  columns?: { columnId: string; fn: string }[];
  groupByColumnId?: string;
}

// What a table setup holds that does not name objects of one show.
export interface TableSetupTemplate {
  name: string;
  visibleColumnIds: string[];
  sort: TableSetupSortKey[];
  filters: { typeIn?: string[]; advanced?: TableSetupFilterExpression[] };
  aggregates?: TableSetupAggregates;
}

// The fields of a show's table setup that a template is made from.
export interface TableSetupSource {
  name: string;
  visibleColumnIds?: string[];
  sort?: TableSetupSortKey[];
  filters?: { typeIn?: string[]; layerIdsIn?: string[]; classIdsIn?: string[]; advanced?: TableSetupFilterExpression[] };
  aggregates?: TableSetupAggregates;
}

export interface SceneLibraryIndex {
  trusses: TrussTemplate[];
  sceneObjects: SceneObjectTemplate[];
  cameraTemplates: CameraTemplate[];
  layerTemplates: LayerTemplate[];
  tableSetupTemplates: TableSetupTemplate[];
  lastUpdate: number;
}

export type LibrarySaveResult = LibraryWriteResult;

type TemplateList = Exclude<keyof SceneLibraryIndex, 'lastUpdate'>;

const LISTS: TemplateList[] = ['trusses', 'sceneObjects', 'cameraTemplates', 'layerTemplates', 'tableSetupTemplates'];

export const NO_LIBRARY_PATH = 'Scene library path is not configured';

export function emptySceneLibrary(): SceneLibraryIndex {
  return { trusses: [], sceneObjects: [], cameraTemplates: [], layerTemplates: [], tableSetupTemplates: [], lastUpdate: 0 };
}

function libraryPath(): string | null {
  const dataDirectory = getDataDirectory();
  return dataDirectory ? `${getDataLayout(dataDirectory).sceneLibrary}/scene-library-index.json` : null;
}

// The five lists (a missing one empty) and `lastUpdate` first, then the keys this version does not know.
const sceneLibraryFormat: IndexFormat<SceneLibraryIndex> = {
  empty: emptySceneLibrary,
  decode(stored) {
    const index = emptySceneLibrary();
    for (const list of LISTS) (index[list] as unknown[]) = listOf(stored, list);
    if (typeof stored.lastUpdate === 'number') index.lastUpdate = stored.lastUpdate;
    return { ...index, ...stored, ...index };
  },
  unknownError: 'Unknown error'
};

const pickIndex = (index: SceneLibraryIndex): SceneLibraryIndex => {
  const picked = emptySceneLibrary();
  for (const list of LISTS) (picked[list] as unknown[]) = index[list];
  picked.lastUpdate = index.lastUpdate;
  return picked;
};

// A missing or unreadable index reads as an empty one.
export async function loadSceneLibrary(): Promise<SceneLibraryIndex> {
  const path = libraryPath();
  if (!path) return emptySceneLibrary();
  const read = await readLibraryIndex(path, sceneLibraryFormat);
  if (read.state === 'read') return pickIndex(read.index);
  if (read.state === 'unreadable' && read.cause !== undefined) console.error('Failed to load scene library:', read.cause);
  return emptySceneLibrary();
}

// The one way the scene library changes: `change` alters the index as it is on disk now.
async function changeSceneLibrary(change: (index: SceneLibraryIndex) => void): Promise<LibrarySaveResult> {
  const path = libraryPath();
  if (!path) return { success: false, error: NO_LIBRARY_PATH };
  return writeResultOf(await changeLibraryIndex(path, sceneLibraryFormat, change));
}

// Writes the given lists; sets `lastUpdate` to now on the given record.
export function saveSceneLibrary(index: SceneLibraryIndex): Promise<LibrarySaveResult> {
  index.lastUpdate = Date.now();
  return changeSceneLibrary((stored) => void Object.assign(stored, pickIndex(index)));
}

function changeList(list: TemplateList, change: (templates: { name: string }[]) => { name: string }[]) {
  return changeSceneLibrary((index) => void ((index[list] as { name: string }[]) = change(index[list])));
}

// Replaces the first template of the same name in place, else appends.
function upsert(list: TemplateList, template: { name: string }): Promise<LibrarySaveResult> {
  return changeList(list, (templates) => {
    const at = templates.findIndex((existing) => existing.name === template.name);
    return at >= 0 ? templates.map((existing, i) => (i === at ? template : existing)) : [...templates, template];
  });
}

function removeNamed(list: TemplateList, name: string): Promise<LibrarySaveResult> {
  return changeList(list, (templates) => templates.filter((existing) => existing.name !== name));
}

export const saveTrussTemplate = (template: TrussTemplate) => upsert('trusses', template);
export const saveSceneObjectTemplate = (template: SceneObjectTemplate) => upsert('sceneObjects', template);
export const saveCameraTemplate = (template: CameraTemplate) => upsert('cameraTemplates', template);
export const saveLayerTemplate = (template: LayerTemplate) => upsert('layerTemplates', template);
export const saveTableSetupTemplate = (template: TableSetupTemplate) => upsert('tableSetupTemplates', template);

export const removeTrussTemplate = (name: string) => removeNamed('trusses', name);
export const removeSceneObjectTemplate = (name: string) => removeNamed('sceneObjects', name);
export const removeCameraTemplate = (name: string) => removeNamed('cameraTemplates', name);
export const removeLayerTemplate = (name: string) => removeNamed('layerTemplates', name);
export const removeTableSetupTemplate = (name: string) => removeNamed('tableSetupTemplates', name);

// A table setup without its id and without the layer and class filters of one show.
export function tableSetupToTemplate(setup: TableSetupSource): TableSetupTemplate {
  const filters: TableSetupTemplate['filters'] = {};
  if (setup.filters?.typeIn) filters.typeIn = [...setup.filters.typeIn];
  if (setup.filters?.advanced) filters.advanced = setup.filters.advanced.map((expression) => ({ ...expression }));
  const template: TableSetupTemplate = {
    name: setup.name,
    visibleColumnIds: [...(setup.visibleColumnIds ?? [])],
    sort: (setup.sort ?? []).map((key) => ({ ...key })),
    filters
  };
  if (setup.aggregates) {
    template.aggregates = {
      columns: (setup.aggregates.columns ?? []).map((column) => ({ ...column })),
      groupByColumnId: setup.aggregates.groupByColumnId
    };
  }
  return template;
}
