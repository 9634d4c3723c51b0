// The editor's scene objects as `MvrData` records, read through the true-parent view.
import { Matrix4, type Object3D } from 'three';
import { isHelper, type MVRFixture, type MVRLayer, type MVRProjector, type MVRTruss, type MVRVideoScreen } from '$lib/editor/scene-model';
import { MVR_FIELDS, fieldCarriedBy, type MvrField } from '$lib/editor/scene-model/mvr-fields';
import { videoSourceCopy } from '$lib/editor/scene-model/records';
import { localMatrixInParent, type TreeView } from '$lib/editor/scene-model/tree-view';
import { isPlainAssetName } from '../asset-paths';
import { drawnShapeRecord } from '../drawn-shape-record';
import { MVR_MODEL_KINDS, type GeometryRecord } from '../geometry-records';
import { keptXmlRecords } from './kept-elements';
import { MM_PER_M, matrixFromArray, toMvrMatrixText } from './matrix';
import type { EmbedMap, GeometryPart, MvrAddress, MvrData, NamedEntry } from './records';
import type { ShapeModels } from './shape-models';

export const EXPORTED_OBJECT_TYPES: ReadonlySet<string> = new Set([
  'MVRLayer',
  'MVRGroupObject',
  'MVRFocusPoint',
  'MVRFixture',
  'MVRTruss',
  'MVRSceneObject',
  'MVRSupport',
  'MVRVideoScreen',
  'MVRProjector'
]);

export interface MvrWalk {
  view: TreeView;
  embeds: EmbedMap;
  files3dDir: string;
  // The model files of the shapes the program draws itself.
  shapes: ShapeModels;
  // What the records cannot carry, for the export's answer.
  notWritten: string[];
}

const isText = (value: unknown): value is string => typeof value === 'string' && value !== '';

const lastPathComponent = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

const needsSpecRepair = (spec: string | undefined) =>
  !spec || spec.startsWith('undefined@') || spec.endsWith('undefined.gdtf') || spec.startsWith('@');

// A whole number the native side reads: a number rounded to the nearest integer, else undefined.
export function wholeNumber(value: unknown): number | undefined {
  if (typeof value !== 'number' || !Number.isFinite(value)) return undefined;
  const rounded = Math.round(value);
  return Number.isSafeInteger(rounded) ? rounded + 0 : undefined;
}

const label = (object: Object3D) => `${object.type.replace(/^MVR/, '')} '${object.name}'`;

// The files a model names go beside it under their own names, so that it comes back whole; a
// name that another file of the archive has taken is listed as not written.
function embedNamedFiles(record: GeometryRecord, owner: string, walk: MvrWalk): void {
  for (const named of record.namedFiles ?? []) {
    const about = `${owner}: ${named?.name}, named by its model ${record.relativePath}, not written`;
    if (!isText(named?.name) || !isPlainAssetName(named.file)) {
      walk.notWritten.push(`${about}: its record does not read`);
      continue;
    }
    const source = `${walk.files3dDir}/${named.file}`;
    const taken = walk.embeds.get(named.name);
    if (taken === undefined || taken === source) walk.embeds.set(named.name, source);
    else walk.notWritten.push(`${about}: another file of that name is in the archive`);
  }
}

export function collectGeometryParts(object: Object3D, walk: MvrWalk): GeometryPart[] {
  const list = object.userData.geometries as GeometryRecord[] | undefined;
  const single = object.userData.geometry as GeometryRecord | undefined;
  const candidates = Array.isArray(list) && list.length > 0 ? list : single ? [{ ...single, matrix: undefined }] : [];
  const parts: GeometryPart[] = [];
  for (const record of candidates) {
    if (record?.kind !== 'import' || !isText(record.relativePath)) continue;
    walk.embeds.set(record.relativePath, `${walk.files3dDir}/${record.relativePath}`);
    embedNamedFiles(record, label(object), walk);
    const part: GeometryPart = { fileName: record.relativePath };
    const matrix = matrixFromArray(record.matrix);
    if (matrix && !matrix.equals(new Matrix4())) part.matrix = toMvrMatrixText(matrix);
    parts.push(part);
  }
  return parts;
}

// Addresses the native reader takes: whole numbers from 0 up; others are listed as not written.
function addressRecords(fixture: MVRFixture, walk: MvrWalk): MvrAddress[] {
  const records: MvrAddress[] = [];
  for (const { universe, address, break: breakId } of fixture.addresses ?? []) {
    const [u, a, b] = [universe, address, breakId].map(wholeNumber);
    if (u === undefined || a === undefined || u < 0 || a < 0 || (breakId !== undefined && (b === undefined || b < 0))) {
      walk.notWritten.push(`${label(fixture)}: address ${universe}.${address} not written: not a DMX address`);
      continue;
    }
    records.push(breakId === undefined ? { universe: u, address: a } : { universe: u, address: a, breakId: b });
  }
  return records;
}

function addFixtureKeys(record: MvrData, fixture: MVRFixture, walk: MvrWalk): void {
  const model = fixture.children.find((child) => child.userData.isGDTFFixture);
  const modelPath = model?.userData.gdtfFilePath as string | undefined;
  let spec = fixture.gdtfSpec;
  if (needsSpecRepair(spec) && isText(modelPath)) spec = lastPathComponent(modelPath);
  if (isText(spec) && isText(modelPath)) walk.embeds.set(spec, modelPath);
  record.gdtfSpec = spec || null;
  record.gdtfMode = fixture.gdtfMode ?? null;
  record.fixtureID = fixture.fixtureID ?? null;
  record.fixtureIDNumeric = wholeNumber(fixture.fixtureIDNumeric) ?? 0;
  record.addresses = addressRecords(fixture, walk);
  const color = fixture.color;
  if (color && [color.x, color.y, color.Y].every(Number.isFinite)) record.color = { x: color.x, y: color.y, Y: color.Y };
  else if (color) walk.notWritten.push(`${label(fixture)}: Color not written: not a colour`);
}

// What the table's properties read on the object, by the rule of each value.
function exportedValue(value: unknown, rule: MvrField['value']): unknown {
  switch (rule) {
    case 'text': return isText(value) ? value : undefined;
    case 'name': return value;
    case 'whole': return wholeNumber(value);
    case 'flag': return value;
    case 'millimetres': return Number.isFinite(value) ? (value as number) * MM_PER_M : undefined;
  }
}

function addTableKeys(record: MvrData, object: Object3D): void {
  const fields = record as unknown as Record<string, unknown>;
  const from = object as unknown as Record<string, unknown>;
  for (const row of MVR_FIELDS) {
    if (!fieldCarriedBy(row, object.type)) continue;
    const value = exportedValue(from[row.field], row.value);
    if (value !== undefined) fields[row.exported] = value;
  }
}

function addKindKeys(record: MvrData, object: Object3D, walk: MvrWalk): void {
  addTableKeys(record, object);
  if (object.type === 'MVRFixture') addFixtureKeys(record, object as MVRFixture, walk);
  if (object.type === 'MVRVideoScreen') record.sources = (object as MVRVideoScreen).sources.map(videoSourceCopy);
  if (object.type === 'MVRProjector')
    record.projections = (object as MVRProjector).projections.map(({ source, scaleHandling }) =>
      isText(scaleHandling) ? { source, scaleHandling } : { source }
    );
  if (object.type === 'MVRLayer' && (object as MVRLayer).userData.layerColor !== undefined)
    record.layerColor = (object as MVRLayer).userData.layerColor;
  if (object.type === 'MVRTruss' && (object as MVRTruss).length !== undefined) record.length = (object as MVRTruss).length;
}

// What the show does not model, and what it draws itself, as the import gave them; the drawn
// record names the model file that stands for the shape in the scene description.
function addKeptKeys(record: MvrData, object: Object3D, walk: MvrWalk, shapeFile: string | undefined): void {
  const kept = keptXmlRecords((object as { mvrKept?: unknown }).mvrKept, label(object), walk.embeds, walk.files3dDir, walk.notWritten);
  if (kept.length > 0) record.kept = kept;
  const drawn = drawnShapeRecord(object);
  if (drawn) record.drawnRecord = JSON.stringify(shapeFile ? { ...drawn, model: shapeFile } : drawn);
}

// The object's model files, or the one of the shape it draws; gives the latter's name. The
// shape is drawn in the object's own frame, which the inverse correction leads back to.
function addGeometryKeys(record: MvrData, object: Object3D, walk: MvrWalk, inverse?: Matrix4): string | undefined {
  let parts = collectGeometryParts(object, walk);
  const shape = parts.length === 0 ? walk.shapes.modelOf(object) : null;
  if (shape) {
    walk.embeds.set(shape.fileName, shape.sourcePath);
    parts = [inverse ? { fileName: shape.fileName, matrix: toMvrMatrixText(inverse) } : { fileName: shape.fileName }];
  }
  if (parts.length > 0) {
    record.geometries = parts;
    record.geometryFile = parts[0].fileName;
  }
  return shape?.fileName;
}

// The record of the object and its subtree, or null for a helper, a fixture-type model or a kind
// that is not exported. `parentCorrection` is the inverse frame correction of the parent.
export function buildMvrData(object: Object3D, walk: MvrWalk, parentCorrection?: Matrix4): MvrData | null {
  if (isHelper(object) || object.userData.isGDTFFixture || !EXPORTED_OBJECT_TYPES.has(object.type)) return null;
  const correction = matrixFromArray((object as MVRTruss).frameCorrection);
  const matrix = localMatrixInParent(object, walk.view.getTrueParent(object));
  if (parentCorrection) matrix.premultiply(parentCorrection);
  if (correction) matrix.multiply(correction);
  const record: MvrData = { type: object.type, uuid: object.uuid, name: object.name, matrix: toMvrMatrixText(matrix), children: [] };
  addKindKeys(record, object, walk);
  const inverse = correction ? correction.clone().invert() : undefined;
  const shapeFile = MVR_MODEL_KINDS.has(object.type) ? addGeometryKeys(record, object, walk, inverse) : undefined;
  addKeptKeys(record, object, walk, shapeFile);
  for (const child of walk.view.getDisplayChildren(object)) {
    const childRecord = buildMvrData(child, walk, inverse);
    if (childRecord) record.children.push(childRecord);
  }
  return record;
}

function visitRecords(record: MvrData, visit: (record: MvrData) => void): void {
  visit(record);
  for (const child of record.children) visitRecords(child, visit);
}

export function collectFixtureTypeFiles(record: MvrData, gdtfDir: string, embeds: EmbedMap): void {
  visitRecords(record, ({ type, gdtfSpec }) => {
    if (type === 'MVRFixture' && isText(gdtfSpec) && !embeds.has(gdtfSpec)) embeds.set(gdtfSpec, `${gdtfDir}/${gdtfSpec}`);
  });
}

// The show's classes or positions: the nodes of that type directly under the scene, by name.
export const namedEntries = (scene: Object3D, type: 'MVRClass' | 'MVRPosition'): NamedEntry[] =>
  scene.children.filter((child) => child.type === type).map(({ uuid, name }) => ({ uuid, name }));
