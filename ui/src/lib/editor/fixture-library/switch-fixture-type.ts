// Switching chosen fixtures to another fixture type and mode as one undoable step.
import type { Object3D } from 'three';
import { errorText } from '$lib/services/errors';
import { applyFixtureAnchor } from '$lib/services/fixture-anchors';
import { GDTFBridgeService, type GDTFFixtureLoadResult } from '$lib/services/gdtf-bridge';
import { getDMXModes } from '$lib/services/gdtf-modes';
import { notifications } from '$lib/services/notifications.svelte';
import type { UndoableCommand } from '../commands/undoable-command';
import type { FixtureTypeManager } from '../managers/fixture-type-manager';
import type { FixturePhysical, MVRFixture } from '../scene-model';
import { cloneGDTFFixture } from '../show-document';
import { baseName, fixtureTypeSpec, type SpecSource } from './fixture-spec';

export interface SwitchFixtureTypePlan {
  template: GDTFFixtureLoadResult;
  targetPath: string;
  targetSpec: string;
  targetModeName: string;
  targetModeIndex: number;
  fixtures: MVRFixture[];
}

export interface CollisionSource {
  getCollisionsForFixture(fixture: MVRFixture): unknown[];
}

// What a switch needs of the scene manager: the fixture types draw and tell what each switch,
// undo and redo changed.
export interface SwitchScene {
  history: { do(command: UndoableCommand): void };
  patchManager: CollisionSource;
  fixtureTypes: Pick<FixtureTypeManager, 'typeSwitched'>;
}

interface Snapshot {
  fixture: MVRFixture;
  spec: string | undefined;
  mode: string | undefined;
  physical: FixturePhysical | null | undefined;
  shortName: string | undefined;
  oldModel: Object3D | undefined;
  newModel: Object3D;
}

const plural = (count: number) => `${count} fixture${count > 1 ? 's' : ''}`;

const IDENTITY = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] } as const;

export const typeModelOf = (fixture: Object3D) => fixture.children.find((child) => child.userData.isGDTFFixture === true);

export class SwitchFixtureTypeCommand implements UndoableCommand {
  readonly label: string;
  hadCollisions = false;
  private readonly snapshots: Snapshot[];

  constructor(
    private readonly plan: SwitchFixtureTypePlan,
    // Hears the fixtures and the models they took and gave up.
    private readonly onDirty: (changed: Object3D[]) => void,
    private readonly patch: CollisionSource
  ) {
    this.label = `Switch fixture type (${plan.fixtures.length})`;
    const { manufacturer, name } = plan.template.fixture;
    this.snapshots = plan.fixtures.map((fixture) => {
      const oldModel = typeModelOf(fixture);
      const newModel = cloneGDTFFixture(plan.template, {
        id: oldModel?.userData.id ?? fixture.uuid,
        filePath: plan.targetPath,
        fixtureData: { manufacturer, name, modes: [] },
        modeIndex: plan.targetModeIndex,
        attachment: {
          type: oldModel?.userData.attachmentType ?? 'ground',
          parentObjectName: oldModel?.userData.parentObjectName,
          parentObjectId: oldModel?.userData.parentObjectId
        },
        transform: { position: [...IDENTITY.position], rotation: [...IDENTITY.rotation], scale: [...IDENTITY.scale] }
      });
      return {
        fixture,
        spec: fixture.gdtfSpec,
        mode: fixture.gdtfMode,
        physical: fixture.fixturePhysical,
        shortName: fixture.shortName,
        oldModel,
        newModel
      };
    });
  }

  execute(): void {
    const applied: Snapshot[] = [];
    for (const snapshot of this.snapshots) {
      applied.push(snapshot);
      try {
        this.apply(snapshot);
      } catch (error) {
        for (const done of applied.reverse()) this.revert(done);
        throw error;
      }
    }
    const overlapping = this.plan.fixtures.filter((fixture) => this.patch.getCollisionsForFixture(fixture).length > 0).length;
    this.hadCollisions = overlapping > 0;
    if (this.hadCollisions) {
      notifications.error(`Patch overlap on ${plural(overlapping)} after the switch — check the Patch drawer.`);
    }
    this.onDirty(this.changed());
  }

  undo(): void {
    for (const snapshot of [...this.snapshots].reverse()) this.revert(snapshot);
    this.onDirty(this.changed());
  }

  private changed(): Object3D[] {
    return this.snapshots.flatMap(({ fixture, oldModel, newModel }) => (oldModel ? [fixture, oldModel, newModel] : [fixture, newModel]));
  }

  private apply({ fixture, oldModel, newModel }: Snapshot): void {
    if (oldModel) fixture.remove(oldModel);
    applyFixtureAnchor(newModel, this.plan.targetSpec);
    newModel.rotation.set(0, 0, 0);
    newModel.scale.set(1, 1, 1);
    fixture.add(newModel);
    fixture.gdtfSpec = this.plan.targetSpec;
    fixture.gdtfMode = this.plan.targetModeName;
    fixture.takeTypeDetails(this.plan.template.fixture);
  }

  private revert(snapshot: Snapshot): void {
    const { fixture, oldModel, newModel } = snapshot;
    fixture.remove(newModel);
    if (oldModel) fixture.add(oldModel);
    fixture.gdtfSpec = snapshot.spec;
    fixture.gdtfMode = snapshot.mode;
    fixture.fixturePhysical = snapshot.physical;
    fixture.shortName = snapshot.shortName;
  }
}

// Loads the new type; null (after an error toast) when it cannot be used.
export async function planFixtureTypeSwitch(
  fixtures: MVRFixture[],
  target: SpecSource,
  modeName: string
): Promise<SwitchFixtureTypePlan | null> {
  const { filePath } = target;
  const file = baseName(filePath);
  const template = await GDTFBridgeService.loadFixture(filePath, modeName);
  if (!template) {
    notifications.error(`Failed to load "${file}" — the switch was not applied.`);
    return null;
  }
  const targetModeIndex = getDMXModes(template.fixture).findIndex((mode) => mode.name === modeName);
  if (targetModeIndex < 0) {
    notifications.error(`Mode "${modeName}" was not found on the reloaded "${file}" — the switch was not applied.`);
    return null;
  }
  return { template, targetPath: filePath, targetSpec: fixtureTypeSpec(target), targetModeName: modeName, targetModeIndex, fixtures };
}

// `target` is the library fixture switched to; its spec is the one a drop of it gets.
export async function switchFixtureType(scene: SwitchScene, fixtures: MVRFixture[], target: SpecSource, modeName: string): Promise<void> {
  try {
    const plan = await planFixtureTypeSwitch(fixtures, target, modeName);
    if (!plan) return;
    const command = new SwitchFixtureTypeCommand(plan, (changed) => scene.fixtureTypes.typeSwitched(fixtures, changed), scene.patchManager);
    scene.history.do(command);
    if (!command.hadCollisions) {
      notifications.success(`Switched ${plural(fixtures.length)} to ${plan.targetSpec} — ${modeName}`);
    }
  } catch (error) {
    notifications.error(`Switch failed — no fixtures were changed. ${errorText(error)}`);
  }
}
