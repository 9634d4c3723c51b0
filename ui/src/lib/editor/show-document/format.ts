// The saved form of a show: one JSON document of object records and editor state.
import type { UIStateRecord } from './records/ui-state';
import type { SceneSettingsRecord } from './records/scene-settings';
import type { CameraPreset, Projection } from './records/cameras';
import type { TechnicalFileState } from './records/technical-file';
import type { LabelConfig } from './records/labels';
import type { SavedView } from './records/views';
import type { TableSetup } from './records/table-setups';

export type Triple = [number, number, number];
export type RotationRecord = [number, number, number, string] | Triple;

// An element of a read MVR file that the show does not model, kept as written to be written
// back in its place; with the archive members it names and where the import put them.
export interface KeptMvrElement {
  name: string;
  xml: string;
  members?: { name: string; file?: string }[];
}

export interface ShowObjectRecord {
  id: string;
  parentId: string | null;
  name: string;
  type: string;
  position: Triple;
  rotation: RotationRecord;
  scale: Triple;
  visible?: false;
  userData: Record<string, unknown>;
  [field: string]: unknown;
}

export interface GDTFFixtureRecord {
  id: string;
  filePath: string;
  fixtureData: { manufacturer?: string; name?: string; modes?: { name: string; channels: number }[] };
  modeIndex: number;
  mvrParentId?: string;
  transform: { position: Triple; rotation: RotationRecord; scale: Triple };
  attachment: { type: string; parentObjectName?: string; parentObjectId?: string };
  gdtfSpec?: string;
}

export interface GroupRecord {
  name: string;
  uuid: string;
  memberUuids: string[];
}

export interface CameraRecord {
  position: { x: number; y: number; z: number };
  target: { x: number; y: number; z: number };
  zoom?: number;
  projection?: Projection;
}

export interface ShowDocument {
  name: string;
  version: string;
  createdAt: string;
  modifiedAt: string;
  objects: ShowObjectRecord[];
  gdtfFixtures?: GDTFFixtureRecord[];
  lastViewState?: SavedView;
  activeLayerUuid?: string;
  camera?: CameraRecord;
  settings?: SceneSettingsRecord & { activeLayerId?: string };
  uiState?: UIStateRecord;
  cameraPresets?: CameraPreset[];
  tableSetups?: TableSetup[];
  labelConfig?: LabelConfig;
  views?: SavedView[];
  activeViewId?: string;
  positions?: { uuid: string; name: string }[];
  technicalFile?: TechnicalFileState;
  groups?: GroupRecord[];
  // The scene's own kept elements of an imported MVR file (mapping definitions, other programs' data).
  mvrKept?: KeptMvrElement[];
}

export const SAVED_OBJECT_TYPES = new Set([
  'MVRLayer',
  'MVRClass',
  'MVRPosition',
  'MVRGroupObject',
  'MVRFocusPoint',
  'MVRFixture',
  'MVRTruss',
  'MVRSceneObject',
  'MVRSupport',
  'MVRVideoScreen',
  'MVRProjector'
]);

export const PERSISTED_OBJECT_FIELDS = [
  'classing',
  'castShadow',
  'mvrType',
  'addresses',
  'fixtureIDNumeric',
  'fixtureID',
  'unitNumber',
  'gdtfSpec',
  'gdtfMode',
  'shortName',
  'focus',
  'color',
  'multipatch',
  'dmxInvertPan',
  'dmxInvertTilt',
  'function',
  'customId',
  'customIdType',
  'childPosition',
  'mvrPosition',
  'length',
  'chainLength',
  'sources',
  'materialColor',
  'rigging',
  'fixturePhysical',
  'mvrKept'
] as const;

const copyOneLevel = (value: unknown): unknown =>
  value !== null && typeof value === 'object' ? (Array.isArray(value) ? [...value] : { ...value }) : value;

// A list becomes a new list of element copies; any other value is taken as it is.
function persistedValue(value: unknown): unknown {
  return Array.isArray(value) ? value.map(copyOneLevel) : value;
}

export function copyPersistedFields(target: object, source: object): void {
  const from = source as Record<string, unknown>;
  const to = target as Record<string, unknown>;
  for (const field of PERSISTED_OBJECT_FIELDS) {
    if (from[field] !== undefined) to[field] = persistedValue(from[field]);
  }
}
