// The fixture types of a show, as the fixture types drawer lists and changes them.
import type { Object3D } from 'three';
import { invoke } from '$lib/shell';
import { applyFixtureAnchor } from '$lib/services/fixture-anchors';
import { errorText } from '$lib/services/errors';
import { GDTFBridgeService, type GDTFFixtureLoadResult } from '$lib/services/gdtf-bridge';
import { GDTFParserService } from '$lib/services/gdtf-parser';
import type { GdtfFileResponse } from '$lib/services/model-templates';
import { copySharedModel } from '$lib/services/model-templates';
import { notifications } from '$lib/services/notifications.svelte';
import type { SceneSettings } from '../../show-document/records/scene-settings';
import { collectFixtures } from '../../patch/fixture-walk';
import { disposeObject3D, type MVRFixture } from '../../scene-model';
import { drawLikeTheShow, findFixtureTypeModel, modeNamesOf, type ModelLookScene } from '../../scene-model/fixture-type-model';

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

interface FixtureData {
  manufacturer?: string;
  name?: string;
  modes?: unknown;
}

export function fixturesOfSpec(scene: FixtureTypeScene, spec: string): MVRFixture[] {
  return collectFixtures(scene).filter((fixture) => fixture.gdtfSpec === spec);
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

export function setFixturesVisible(fixtures: readonly MVRFixture[], visible: boolean): void {
  for (const fixture of fixtures) fixture.visible = visible;
}

// Visible unless the type's first fixture is hidden.
export function areFixturesVisible(fixtures: readonly MVRFixture[]): boolean {
  return fixtures[0]?.visible ?? true;
}

// What a mode change needs of the scene manager: the new copies look as the old ones did.
export interface ModeChangeScene extends FixtureTypeScene, ModelLookScene {
  settings: SceneSettings;
  refreshLabels(changed?: Iterable<Object3D>): void;
}

// The type is loaded for the mode first; only then do its fixtures take the mode and a lit
// copy of the new model. A failed load changes nothing and says so. Answers whether the mode
// changed.
export async function switchFixtureTypeMode(scene: ModeChangeScene, spec: string, modeName: string): Promise<boolean> {
  const fixtures = fixturesOfSpec(scene, spec);
  const path = fixtures.map(findFixtureTypeModel).find((model) => model)?.userData.gdtfFilePath as string | undefined;
  let loaded: GDTFFixtureLoadResult | null = null;
  if (path) {
    let reason = 'the fixture type could not be read';
    try {
      loaded = await GDTFBridgeService.loadFixture(path, modeName);
    } catch (error) {
      reason = errorText(error);
      console.error(`Failed to rebuild ${spec} for mode "${modeName}":`, error);
    }
    if (!loaded) {
      notifications.error(`Failed to rebuild ${spec} for mode "${modeName}": ${reason} — the fixtures were not changed.`);
      return false;
    }
  }
  for (const fixture of fixtures) fixture.gdtfMode = modeName;
  if (loaded) replaceModels(scene, fixtures, loaded, spec, modeName);
  scene.refreshLabels(fixtures);
  return true;
}

// Each copy shares the loaded geometry and materials (a tint makes its own) and takes the old
// copy's visibility, the view's render mode and the fixture's colour.
function replaceModels(scene: ModeChangeScene, fixtures: MVRFixture[], loaded: GDTFFixtureLoadResult, spec: string, modeName: string): void {
  for (const fixture of fixtures) {
    const old = findFixtureTypeModel(fixture);
    if (!old) continue;
    const copy = copySharedModel(loaded.sceneObject);
    const modeIndex = modeNamesOf((old.userData.fixtureData as FixtureData | undefined)?.modes).indexOf(modeName);
    // The old model's data, but whether the node shares the type's geometry is the copy's own.
    const { sharedGeometry: _old, ...data } = old.userData;
    copy.userData = { ...copy.userData, ...data, modeIndex: Math.max(0, modeIndex) };
    copy.visible = old.visible;
    fixture.remove(old);
    disposeObject3D(old);
    applyFixtureAnchor(copy, spec);
    GDTFBridgeService.configureLighting(copy);
    fixture.add(copy);
    drawLikeTheShow(scene, fixture, copy);
  }
}

export function applyAnchorToSpec(scene: FixtureTypeScene, spec: string): void {
  for (const fixture of fixturesOfSpec(scene, spec)) {
    const model = findFixtureTypeModel(fixture);
    if (model) applyFixtureAnchor(model, spec);
  }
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
