// The fixture types of a show, as the fixture types drawer lists them.
import type { Object3D } from 'three';
import { invoke } from '$lib/shell';
import { GDTFParserService } from '$lib/services/gdtf-parser';
import type { GdtfFileResponse } from '$lib/services/model-templates';
import { notifications } from '$lib/services/notifications.svelte';
import type { FixtureTypeManager } from '../../managers/fixture-type-manager';
import type { SceneSettings } from '../../show-document/records/scene-settings';
import { collectFixtures } from '../../patch/fixture-walk';
import type { MVRFixture } from '../../scene-model';
import { findFixtureTypeModel, modeNamesOf } from '../../scene-model/fixture-type-model';

export interface FixtureTypeEntry {
  gdtfSpec: string;
  gdtfPath: string;
  name: string;
  manufacturer: string;
  count: number;
  dmxModes: string[];
  color: string;
  customName: string;
  capturedThumbnails: string[];
}

// What the drawer reads of the scene manager.
export interface FixtureTypeScene extends Object3D {
  settings: SceneSettings;
}

// What a card's mode choice needs of the scene manager.
export interface ModeChangeScene {
  fixtureTypes: Pick<FixtureTypeManager, 'switchMode'>;
}

interface FixtureData {
  manufacturer?: string;
  name?: string;
  modes?: unknown;
}

function entryFor(fixture: MVRFixture, spec: string, settings: SceneSettings): FixtureTypeEntry {
  const model = findFixtureTypeModel(fixture);
  const data = (model?.userData.fixtureData ?? {}) as FixtureData;
  return {
    gdtfSpec: spec,
    gdtfPath: (model?.userData.gdtfFilePath as string | undefined) ?? '',
    name: data.name || spec,
    manufacturer: data.manufacturer || '',
    count: 0,
    dmxModes: modeNamesOf(data.modes),
    color: settings.getFixtureTypeColor(spec) ?? '',
    customName: settings.getFixtureTypeCustomName(spec) ?? '',
    capturedThumbnails: settings.getFixtureTypeThumbnails(spec)
  };
}

// A fixture type of the show with its fixtures in tree order.
export interface FixtureTypeRow {
  entry: FixtureTypeEntry;
  fixtures: MVRFixture[];
}

// One row per spec, from the first fixture met, sorted by manufacturer and name: one walk
// over the show gives the drawer everything its cards show.
export function collectFixtureTypeRows(scene: FixtureTypeScene): FixtureTypeRow[] {
  const rows = new Map<string, FixtureTypeRow>();
  for (const fixture of collectFixtures(scene)) {
    const spec = fixture.gdtfSpec;
    if (!spec) continue;
    let row = rows.get(spec);
    if (!row) rows.set(spec, (row = { entry: entryFor(fixture, spec, scene.settings), fixtures: [] }));
    row.entry.count += 1;
    row.fixtures.push(fixture);
  }
  const key = ({ entry }: FixtureTypeRow) => `${entry.manufacturer} ${entry.name}`;
  return [...rows.values()].sort((a, b) => key(a).localeCompare(key(b)));
}

export function collectFixtureTypes(scene: FixtureTypeScene): FixtureTypeEntry[] {
  return collectFixtureTypeRows(scene).map((row) => row.entry);
}

export function displayName(entry: FixtureTypeEntry): string {
  return entry.customName || entry.name;
}

export function previewTitle(entry: FixtureTypeEntry): string {
  return entry.customName || `${entry.manufacturer} ${entry.name}`.trim();
}

// A committed type-number entry: its leading decimal digits, or null.
export function parseTypeNumber(text: string): number | null {
  const value = Number.parseInt(String(text).trim(), 10);
  return Number.isNaN(value) ? null : value;
}

// Visible unless the type's first fixture is hidden.
export function areFixturesVisible(fixtures: readonly MVRFixture[]): boolean {
  return fixtures[0]?.visible ?? true;
}

// A mode chosen on a type's card; a refusal is told to the user. Answers whether the mode
// changed.
export async function switchFixtureTypeMode(scene: ModeChangeScene, spec: string, modeName: string): Promise<boolean> {
  const outcome = await scene.fixtureTypes.switchMode(spec, modeName);
  if (!outcome.switched) notifications.error(outcome.failure);
  return outcome.switched;
}

function bytesToBase64(bytes: Uint8Array): string {
  let text = '';
  for (let start = 0; start < bytes.length; start += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  }
  return btoa(text);
}

// The archive's own thumbnail as an image address, or null for any lack or fault.
export async function loadArchiveThumbnail(gdtfPath: string): Promise<string | null> {
  if (!gdtfPath) return null;
  try {
    const listing = await GDTFParserService.extractGDTFResources(gdtfPath);
    const member = listing.resources?.thumbnail;
    if (!member) return null;
    const answer = await invoke<GdtfFileResponse>('read_gdtf_file', { gdtfPath, filePath: member });
    if (!answer?.success || !answer.data) return null;
    const type = member.toLowerCase().endsWith('.svg') ? 'image/svg+xml' : 'image/png';
    return `data:${type};base64,${bytesToBase64(answer.data)}`;
  } catch {
    return null;
  }
}
