import type { Object3D } from 'three';
import { errorText } from '$lib/services/errors';
import { applyFixtureAnchor, setFixtureAnchor, type AnchorSaveResult, type FixtureAnchor } from '$lib/services/fixture-anchors';
import { GDTFBridgeService, type GDTFFixtureLoadResult } from '$lib/services/gdtf-bridge';
import { collectFixtures } from '../patch/fixture-walk';
import type { MVRFixture } from '../scene-model';
import { drawLikeTheShow, findFixtureTypeModel, type ModelLookScene } from '../scene-model/fixture-type-model';
import type { SceneSettings } from '../show-document/records/scene-settings';
import { replaceModels } from './fixture-mode-models';
import { Manager } from './manager';
import { mergeChanges, showChange, type ShowChange } from './show-change';

// What the fixture types need of the scene manager: the show's settings, and the look the
// show gives a fixture's model.
export interface FixtureTypeShow extends ModelLookScene {
  settings: SceneSettings;
}

// A mode switch: made, or refused with the text that says why.
export type ModeSwitch = { switched: true } | { switched: false; failure: string };

// The show's fixture types, each known by its spec (the `gdtfSpec` of its fixtures): their
// settings (display name, colour, captured thumbnails) and what their fixtures show (their
// visibility, DMX mode and hang point). Each edit tells `edited` what it changed.
export class FixtureTypeManager extends Manager {
  constructor(
    private readonly show: FixtureTypeShow,
    private readonly edited: (change: ShowChange) => void = () => {}
  ) {
    super();
  }

  // An empty name shows the type's own name again.
  rename(spec: string, name: string): void {
    const settings = this.show.settings;
    if ((settings.getFixtureTypeCustomName(spec) ?? '') === name) return;
    settings.setFixtureTypeCustomName(spec, name);
    this.edited(mergeChanges(showChange.records(), showChange.stored(this.fixturesOf(spec))));
  }

  setColor(spec: string, colour: string): void {
    const settings = this.show.settings;
    if (settings.getFixtureTypeColor(spec) === colour) return;
    settings.setFixtureTypeColor(spec, colour);
    this.edited(mergeChanges(showChange.records(), showChange.drawn(this.fixturesOf(spec))));
  }

  addThumbnail(spec: string, image: string): void {
    this.show.settings.addFixtureTypeThumbnail(spec, image);
    this.edited(showChange.records());
  }

  removeThumbnail(spec: string, index: number): void {
    const settings = this.show.settings;
    if (settings.getFixtureTypeThumbnails(spec)[index] === undefined) return;
    settings.removeFixtureTypeThumbnail(spec, index);
    this.edited(showChange.records());
  }

  clearThumbnails(spec: string): void {
    const settings = this.show.settings;
    if (settings.getFixtureTypeThumbnails(spec).length === 0) return;
    settings.clearFixtureTypeThumbnails(spec);
    this.edited(showChange.records());
  }

  // Every fixture of the type shown or hidden.
  setVisible(spec: string, visible: boolean): void {
    const changed = this.fixturesOf(spec).filter((fixture) => fixture.visible !== visible);
    for (const fixture of changed) fixture.visible = visible;
    if (changed.length > 0) this.edited(showChange.drawn(changed));
  }

  // The type is loaded for the mode first; only then do its fixtures take the mode and a lit
  // copy of the new model. A failed load changes nothing.
  async switchMode(spec: string, modeName: string): Promise<ModeSwitch> {
    const fixtures = this.fixturesOf(spec);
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
      if (!loaded) return { switched: false, failure: `Failed to rebuild ${spec} for mode "${modeName}": ${reason} — the fixtures were not changed.` };
    }
    for (const fixture of fixtures) fixture.gdtfMode = modeName;
    if (loaded) replaceModels(this.show, fixtures, loaded, spec, modeName);
    if (fixtures.length > 0) this.edited(showChange.drawn(fixtures));
    return { switched: true };
  }

  // The hang point is stored for every show first; only a stored one moves the type's models.
  async setAnchor(spec: string, anchor: FixtureAnchor): Promise<AnchorSaveResult> {
    const saved = await setFixtureAnchor(spec, anchor);
    if (!saved.success) return saved;
    const fixtures = this.fixturesOf(spec);
    for (const fixture of fixtures) {
      const model = findFixtureTypeModel(fixture);
      if (model) applyFixtureAnchor(model, spec);
    }
    if (fixtures.length > 0) this.edited(showChange.moved(fixtures));
    return saved;
  }

  // The fixtures were switched to another type, or back: each model under them is drawn as
  // the show draws its fixture. `changed` names the fixtures and the models they took and gave up.
  typeSwitched(fixtures: readonly MVRFixture[], changed: readonly Object3D[]): void {
    for (const fixture of fixtures) {
      const model = findFixtureTypeModel(fixture);
      if (model) drawLikeTheShow(this.show, fixture, model);
    }
    this.edited(showChange.drawn(changed));
  }

  // The type's fixtures in tree order.
  private fixturesOf(spec: string): MVRFixture[] {
    return collectFixtures(this.show).filter((fixture) => fixture.gdtfSpec === spec);
  }
}
