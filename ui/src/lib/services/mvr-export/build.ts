// The editor's scene objects as `MvrData` records, read through the true-parent view.
import { Matrix4, type Object3D } from 'three';
import type { MVRFixture, MVRLayer, MVRObject, MVRTruss } from '$lib/editor/scene-model';
import { isHelper } from '$lib/editor/core/scene-helpers';
import { localMatrixInParent, type TreeView } from '$lib/editor/show-document/tree-view';
import type { GeometryRecord } from '../geometry-records';
import { matrixFromArray, toMvrMatrixText } from './matrix';
import type { EmbedMap, GeometryPart, MvrAddress, MvrData, PositionEntry } from './records';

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

export const GEOMETRY_OBJECT_TYPES: ReadonlySet<string> = new Set(['MVRSceneObject', 'MVRTruss']);

export interface MvrWalk {
  view: TreeView;
  embeds: EmbedMap;
  files3dDir: string;
}

const isText = (value: unknown): value is string => typeof value === 'string' && value !== '';

const lastPathComponent = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

const needsSpecRepair = (spec: string | undefined) =>
  !spec || spec.startsWith('undefined@') || spec.endsWith('undefined.gdtf') || spec.startsWith('@');

export function collectGeometryParts(object: Object3D, embeds: EmbedMap, files3dDir: string): GeometryPart[] {
  const list = object.userData.geometries as GeometryRecord[] | undefined;
  const single = object.userData.geometry as GeometryRecord | undefined;
  const candidates = Array.isArray(list) && list.length > 0 ? list : single ? [{ ...single, matrix: undefined }] : [];
  const parts: GeometryPart[] = [];
  for (const record of candidates) {
    if (record?.kind !== 'import' || !isText(record.relativePath)) continue;
    embeds.set(record.relativePath, `${files3dDir}/${record.relativePath}`);
    const part: GeometryPart = { fileName: record.relativePath };
    const matrix = matrixFromArray(record.matrix);
    if (matrix && !matrix.equals(new Matrix4())) part.matrix = toMvrMatrixText(matrix);
    parts.push(part);
  }
  return parts;
}

function addressRecords(fixture: MVRFixture): MvrAddress[] {
  return (fixture.addresses ?? []).map(({ universe, address, break: breakId }) =>
    breakId === undefined ? { universe, address } : { universe, address, breakId }
  );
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
  record.fixtureIDNumeric = fixture.fixtureIDNumeric ?? 0;
  record.addresses = addressRecords(fixture);
  if (fixture.unitNumber !== undefined) record.unitNumber = fixture.unitNumber;
  if (isText(fixture.focus)) record.focus = fixture.focus;
  if (isText(fixture.mvrPosition)) record.mvrPosition = fixture.mvrPosition;
  if (fixture.color) record.color = { x: fixture.color.x, y: fixture.color.y, Y: fixture.color.Y };
  if (fixture.dmxInvertPan !== undefined) record.dmxInvertPan = fixture.dmxInvertPan;
  if (fixture.dmxInvertTilt !== undefined) record.dmxInvertTilt = fixture.dmxInvertTilt;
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
  const classing = (object as MVRObject).classing;
  if (isText(classing)) record.classing = classing;
  const layerColor = (object as MVRLayer).userData.layerColor;
  if (object.type === 'MVRLayer' && layerColor !== undefined) record.layerColor = layerColor;
  if (object.type === 'MVRTruss' && (object as MVRTruss).length !== undefined) record.length = (object as MVRTruss).length;
  if (object.type === 'MVRFixture') addFixtureKeys(record, object as MVRFixture, walk);
  if (GEOMETRY_OBJECT_TYPES.has(object.type)) {
    const parts = collectGeometryParts(object, walk.embeds, walk.files3dDir);
    if (parts.length > 0) {
      record.geometries = parts;
      record.geometryFile = parts[0].fileName;
    }
  }
  const inverse = correction ? correction.clone().invert() : undefined;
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

export function collectPositionEntries(record: MvrData, positions: Map<string, string>): void {
  visitRecords(record, ({ type, mvrPosition }) => {
    if (type === 'MVRFixture' && isText(mvrPosition) && !positions.has(mvrPosition)) positions.set(mvrPosition, mvrPosition);
  });
}

export const positionList = (positions: Map<string, string>): PositionEntry[] =>
  [...positions].map(([uuid, name]) => ({ uuid, name }));
