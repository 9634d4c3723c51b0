// The editor page's lists of layers, classes, positions and groups, and the drawers' callbacks:
// each calls the scene manager's operation, then re-reads the list it changed.
import { notifications } from '$lib/services/notifications.svelte';
import type { LayerTemplateEntry } from '$lib/services/scene-library';
import type { SceneManager } from '../core';
import { followChanges } from '../core/show-changes.svelte';
import { classEntries, groupEntries, layerEntries, positionEntries, type ClassEntry, type GroupEntry, type LayerEntry, type PositionEntry } from './entries';
import { askBeforeDeleting, deleteItem, type DeletedKind } from './deletions';
import { nextGroupName } from './group-texts';

export interface OrganisePage {
  sceneManager(): SceneManager | null;
  selectedUuids(): string[];
}

export function autoCreateMessage(result: { created: number; assigned: number } | undefined) {
  if (!result || result.assigned === 0) return { variant: 'info' as const, text: 'No named trusses to process' };
  return { variant: 'success' as const, text: `Created ${result.created} positions, assigned ${result.assigned} trusses` };
}

export class OrganiseLists {
  layers = $state.raw<LayerEntry[]>([]);
  activeLayerId = $state<string | null>(null);
  classes = $state.raw<ClassEntry[]>([]);
  positions = $state.raw<PositionEntry[]>([]);
  groups = $state.raw<GroupEntry[]>([]);

  constructor(private readonly page: OrganisePage) {}

  // The lists follow the edits of the show (a recalled view changes what layers and classes
  // show, a removal empties a group), once per frame at most, until the returned function is
  // called; moving objects changes none of them.
  attach(sceneManager: SceneManager): () => void {
    this.refreshAll();
    return followChanges(sceneManager, () => this.refreshAll(), { skipMoves: true, perFrame: true });
  }

  refreshAll(): void {
    this.refreshLayers();
    this.refreshClasses();
    this.refreshPositions();
    this.refreshGroups();
  }

  refreshLayers(): void {
    const manager = this.page.sceneManager();
    this.layers = manager ? layerEntries(manager.layersList) : [];
    this.activeLayerId = manager?.layerManager.getActiveLayerId() ?? null;
  }

  refreshClasses(): void {
    const manager = this.page.sceneManager();
    this.classes = manager ? classEntries(manager.classesList) : [];
  }

  refreshPositions(): void {
    const manager = this.page.sceneManager();
    this.positions = manager ? positionEntries(manager.positionsList) : [];
  }

  refreshGroups(): void {
    const manager = this.page.sceneManager();
    this.groups = manager ? groupEntries(manager.groupsList, manager.transform.getDisplayChildren) : [];
  }

  private onLayers(step: (manager: SceneManager) => void) {
    return this.run(step, () => this.refreshLayers());
  }

  private run(step: (manager: SceneManager) => void, refresh: () => void): void {
    const manager = this.page.sceneManager();
    if (!manager) return;
    step(manager);
    refresh();
  }

  // Deletes once the user agreed (asked only when objects are touched); a failed dialog deletes nothing.
  private async deleteAfterAsking(kind: DeletedKind, uuid: string, refresh: () => void) {
    const manager = this.page.sceneManager();
    if (!manager || !(await askBeforeDeleting(manager, kind, uuid))) return;
    this.run((m) => deleteItem(m, kind, uuid), refresh);
  }

  readonly layerHandlers = {
    onSetActive: (uuid: string) => this.onLayers((m) => m.setActiveLayer(uuid)),
    onToggleVisibility: (uuid: string, visible: boolean) => this.onLayers((m) => m.setLayerVisibility(uuid, visible)),
    onToggleLock: (uuid: string, locked: boolean) => this.onLayers((m) => m.setLayerLocked(uuid, locked)),
    onRename: (uuid: string, name: string) => this.onLayers((m) => m.renameLayer(uuid, name)),
    onChangeColor: (uuid: string, colour: string) =>
      this.onLayers((m) => {
        m.setLayerColor(uuid, colour);
      }),
    onDelete: (uuid: string) => this.deleteAfterAsking('layer', uuid, () => this.refreshLayers()),
    onCreate: (name: string, colour: string) => this.onLayers((m) => m.createLayer(name, colour))
  };

  // Names may repeat: layers of the same name stay.
  readonly importLayers = (entries: LayerTemplateEntry[]) =>
    this.onLayers((m) => {
      for (const entry of entries) {
        const layer = m.createLayer(entry.name, entry.color);
        if (entry.locked) m.setLayerLocked(layer.uuid, true);
      }
    });

  readonly classHandlers = {
    onToggleVisibility: (uuid: string, visible: boolean) => this.run((m) => m.setClassVisibility(uuid, visible), () => this.refreshClasses()),
    onRename: (uuid: string, name: string) => this.run((m) => m.renameClass(uuid, name), () => this.refreshClasses()),
    onDelete: (uuid: string) => this.deleteAfterAsking('class', uuid, () => this.refreshClasses()),
    onCreate: (name: string, colour: string) => this.run((m) => m.createClass(name, colour), () => this.refreshClasses())
  };

  readonly positionHandlers = {
    onRename: (uuid: string, name: string) => this.run((m) => m.renamePosition(uuid, name), () => this.refreshPositions()),
    onDelete: (uuid: string) => this.deleteAfterAsking('position', uuid, () => this.refreshPositions()),
    onCreate: (name: string) => this.run((m) => m.createPosition(name), () => this.refreshPositions()),
    onAutoCreate: () =>
      this.run(
        (m) => {
          const message = autoCreateMessage(m.autoCreatePositionsFromTrusses());
          notifications[message.variant](message.text);
        },
        () => this.refreshPositions()
      )
  };

  readonly groupHandlers = {
    onCreateFromSelection: () =>
      this.run((m) => m.createGroup(nextGroupName(this.groups.length), this.page.selectedUuids()), () => this.refreshGroups()),
    onSelectGroup: (uuid: string) => this.run((m) => m.selectGroup(uuid), () => this.refreshGroups()),
    onRename: (uuid: string, name: string) => this.run((m) => m.renameGroup(uuid, name), () => this.refreshGroups()),
    onUngroup: (uuid: string) => this.run((m) => m.ungroup(uuid), () => this.refreshGroups())
  };
}
