// The show document of an imported MVR scene, in metres with Y up.
import type { GDTFFixtureRecord, ShowDocument, ShowObjectRecord } from '$lib/editor/show-document/format';
import { isPlainAssetName } from '../asset-paths';
import { isFullHexColor } from '$lib/editor/scene-model/layer';
import { videoSourceCopy } from '$lib/editor/scene-model/records';
import { MVR_FIELDS } from '$lib/editor/scene-model/mvr-fields';
import { applyDrawnShapeRecord } from '../drawn-shape-record';
import { MVR_MODEL_KINDS } from '../geometry-records';
import { modelUserData, type TransformOf } from './geometry';
import { flattenSingleChildGroups } from './group-flattening';
import { sceneTransform } from './matrix';
import type { ImportedObject, ImportMvrResult } from './records';

export interface ImportFolders {
  gdtfOutputDir?: string;
  mvrOutputDir?: string;
  modelsOutputDir?: string;
}

// Spec → fixture-type file, as `resolve_gdtf_specs` answers.
export type SpecTable = Record<string, string>;


const MM_PER_M = 1000;

// A layer's colour as this program writes it, "#" and six hexadecimal digits; a layer of
// another program's file has none and keeps none.
function applyLayerColor(colour: string, userData: Record<string, unknown>, owner: string): void {
  if (isFullHexColor(colour)) userData.layerColor = colour;
  else console.warn(`[mvrImport] the colour of layer "${owner}" is not a colour — not used: ${colour}`);
}

// A matrix with an entry that is not a number, or one without a finite transform, stands for the identity.
const transformOf: TransformOf = (text, owner) => {
  const transform = sceneTransform(text);
  if (transform.unusable) {
    console.warn(`[mvrImport] matrix of "${owner}" gives no usable transform — using the identity: ${text}`);
  }
  return transform;
};

export const fixtureSpec = (object: ImportedObject): string =>
  object.type === 'MVRFixture' ? (object.gdtfSpec ?? '').trim() : '';

// The distinct fixture specs of the scene, in first-seen order.
export const distinctFixtureSpecs = (objects: ImportedObject[]): string[] => [
  ...new Set(objects.map(fixtureSpec).filter((spec) => spec !== ''))
];

function setIfPresent(record: Record<string, unknown>, key: string, value: unknown): void {
  if (value !== undefined) record[key] = value;
}

// The table's properties of the imported object, with the table's defaults where the file is silent.
function addTableFields(record: ShowObjectRecord, object: ImportedObject): void {
  const from = object as unknown as Record<string, unknown>;
  for (const row of MVR_FIELDS) {
    const value = from[row.imported] ?? ('importDefault' in row ? row.importDefault : undefined);
    if (value === undefined) continue;
    record[row.field] = row.value === 'millimetres' ? (value as number) / MM_PER_M : value;
  }
}

export function objectRecord(object: ImportedObject, folders: ImportFolders): ShowObjectRecord {
  const { position, rotation, scale } = transformOf(object.matrix, object.name);
  const userData = MVR_MODEL_KINDS.has(object.type) ? modelUserData(object, folders.modelsOutputDir, transformOf) : {};
  setIfPresent(userData, 'geometrySourceName', object.geometrySourceName);
  if (object.type === 'MVRLayer' && object.layerColor !== undefined) applyLayerColor(object.layerColor, userData, object.name);
  if (object.drawnRecord) applyDrawnShapeRecord(object.type, object.drawnRecord, userData, object.name);
  const record: ShowObjectRecord = {
    id: object.id,
    parentId: object.parentId ?? null,
    name: object.name,
    type: object.type,
    position,
    rotation,
    scale,
    userData
  };
  addTableFields(record, object);
  setIfPresent(record, 'color', object.color);
  record.addresses = (object.addresses ?? []).map(({ universe, address, breakId }) => ({ universe, address, break: breakId }));
  if (object.sources?.length) record.sources = object.sources.map(videoSourceCopy);
  if (object.kept?.length) record.mvrKept = object.kept;
  return record;
}

// "Maker@Beam 7.gdtf" names the maker and the fixture; a spec without "@" names only the fixture.
export function fixtureNames(spec: string): { manufacturer: string; name: string } {
  const bare = spec.replace(/\.gdtf$/i, '');
  const [manufacturer, name] = bare.split('@');
  return { manufacturer: manufacturer ?? '', name: name || bare };
}

// Where a spec's file lies: the resolved path, else the spec as a plain file name in the
// GDTF folder; a spec that names anything else has no file and the fixture keeps its placeholder.
function specPaths(specs: string[], table: SpecTable, gdtfOutputDir: string): Map<string, string> {
  const paths = new Map<string, string>();
  for (const spec of specs) {
    if (Object.hasOwn(table, spec)) {
      paths.set(spec, table[spec]);
    } else if (isPlainAssetName(spec)) {
      console.warn(`[mvrImport] GDTFSpec did not resolve to an extracted file: "${spec}"`);
      paths.set(spec, `${gdtfOutputDir}/${spec}`);
    } else {
      console.warn(`[mvrImport] GDTFSpec is not a file name, fixture keeps its placeholder: "${spec}"`);
    }
  }
  return paths;
}

function fixtureRecords(objects: ImportedObject[], table: SpecTable, gdtfOutputDir: string): GDTFFixtureRecord[] {
  const paths = specPaths(distinctFixtureSpecs(objects), table, gdtfOutputDir);
  return objects.flatMap((object) => {
    const spec = fixtureSpec(object);
    const filePath = paths.get(spec);
    if (filePath === undefined) return [];
    return [
      {
        id: object.id,
        filePath,
        fixtureData: { ...fixtureNames(spec), modes: [] },
        modeIndex: 0,
        mvrParentId: object.id,
        transform: { position: [0, 0, 0], rotation: [0, 0, 0], scale: [1, 1, 1] },
        attachment: { type: 'ground' }
      }
    ];
  });
}

const firstOfEachId = (objects: ImportedObject[]) => {
  const seen = new Set<string>();
  return objects.filter((object) => !seen.has(object.id) && seen.add(object.id));
};

export function buildShowDocument(
  result: ImportMvrResult,
  showName: string,
  folders: ImportFolders,
  table: SpecTable,
  now = new Date()
): ShowDocument {
  const objects = flattenSingleChildGroups(firstOfEachId(result.objects ?? []));
  const stamp = now.toISOString();
  const document: ShowDocument = {
    name: showName,
    version: '1.0',
    createdAt: stamp,
    modifiedAt: stamp,
    objects: objects.map((object) => objectRecord(object, folders))
  };
  if (folders.gdtfOutputDir) {
    const fixtures = fixtureRecords(objects, table, folders.gdtfOutputDir);
    if (fixtures.length > 0) document.gdtfFixtures = fixtures;
  }
  if (result.positions?.length) document.positions = result.positions.map(({ uuid, name }) => ({ uuid, name }));
  if (result.kept?.length) document.mvrKept = result.kept;
  return document;
}
