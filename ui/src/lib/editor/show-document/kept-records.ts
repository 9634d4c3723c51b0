// Records of the show document that the editor could not build. Saving writes them back
// unchanged, so opening and saving a show never drops what it could not show.
import type { KeptMvrElement } from './format';

// A fixture-type record kept for a fixture the editor shows (with a placeholder) names it.
export interface KeptFixtureTypeRecord {
  record: unknown;
  fixtureId?: string;
}

export class KeptRecords {
  objects: unknown[] = [];
  fixtureTypes: KeptFixtureTypeRecord[] = [];
  // What the scene of an imported MVR file held that the show does not model.
  mvrElements: KeptMvrElement[] = [];

  clear(): void {
    this.objects = [];
    this.fixtureTypes = [];
    this.mvrElements = [];
  }

  // The kept fixture-type records still to save: those of a fixture that is gone, or that
  // has a model of its own now, are not.
  fixtureTypesToSave(savedObjectIds: Set<string>, fixturesWithModels: Set<string>): unknown[] {
    return this.fixtureTypes
      .filter(({ fixtureId }) => fixtureId === undefined || (savedObjectIds.has(fixtureId) && !fixturesWithModels.has(fixtureId)))
      .map(({ record }) => record);
  }
}
