// Records of the show document that the editor could not build. Saving writes them back
// unchanged, links to them included, so opening and saving a show never drops what it could
// not show.
import type { Object3D } from 'three';
import type { KeptMvrElement } from '../format';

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
  // Objects moved up because their parent's record is kept: the parent each record names, and
  // the parent it was moved to.
  private movedUp = new Map<Object3D, { parentId: string; movedTo: Object3D | null }>();

  clear(): void {
    this.objects = [];
    this.fixtureTypes = [];
    this.mvrElements = [];
    this.movedUp.clear();
  }

  keepParentLinks(moved: { object: Object3D; parentId: string }[]): void {
    for (const { object, parentId } of moved) this.movedUp.set(object, { parentId, movedTo: object.parent });
  }

  // The kept parent's id for an object still where it was moved to; a move of the user's wins.
  keptParentId(object: Object3D, trueParent: Object3D): string | undefined {
    const link = this.movedUp.get(object);
    return link && link.movedTo === trueParent ? link.parentId : undefined;
  }

  // The kept fixture-type records still to save: those of a fixture that is gone, or that
  // has a model of its own now, are not.
  fixtureTypesToSave(savedObjectIds: Set<string>, fixturesWithModels: Set<string>): unknown[] {
    return this.fixtureTypes
      .filter(({ fixtureId }) => fixtureId === undefined || (savedObjectIds.has(fixtureId) && !fixturesWithModels.has(fixtureId)))
      .map(({ record }) => record);
  }
}
