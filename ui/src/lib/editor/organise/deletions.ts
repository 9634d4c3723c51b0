// Deleting a layer, class or position that holds objects asks first, saying how many objects
// it touches; one that holds none goes at once. The drawers and the Delete key ask alike.
import { dialog } from '$lib/shell';
import { errorText } from '$lib/services/errors';
import { notifications } from '$lib/services/notifications.svelte';
import type { SceneManager } from '../core';
import type { Object3D } from 'three';
import { isContainerObject, isMVRObject } from '../scene-model';

export type DeletedKind = 'layer' | 'class' | 'position';

const KINDS: Record<string, DeletedKind> = { MVRLayer: 'layer', MVRClass: 'class', MVRPosition: 'position' };

// What deleting the object means: a layer, class or position is deleted as its drawer deletes it.
export const deletedKindOf = (object: Object3D): DeletedKind | null => KINDS[object.type] ?? null;

export function deleteItem(sceneManager: SceneManager, kind: DeletedKind, uuid: string): void {
  if (kind === 'layer') sceneManager.deleteLayer(uuid);
  else if (kind === 'class') sceneManager.deleteClass(uuid);
  else sceneManager.deletePosition(uuid);
}

const plural = (count: number) => `${count} object${count === 1 ? '' : 's'}`;

const TEXTS: Record<DeletedKind, { title: string; message: (name: string, count: number) => string }> = {
  layer: {
    title: 'Delete Layer',
    message: (name, count) => `Delete the layer "${name}" and the ${plural(count)} in it? This cannot be undone.`
  },
  class: {
    title: 'Delete Class',
    message: (name, count) => `Delete the class "${name}"? ${plural(count)} will lose this class.`
  },
  position: {
    title: 'Delete Position',
    message: (name, count) => `Delete the position "${name}"? ${plural(count)} will lose this position.`
  }
};

// The objects that go with a layer: everything below it but layers and groups, multi-selected ones included.
function layerObjectCount(sceneManager: SceneManager, layer: Object3D): number {
  const { getDisplayChildren } = sceneManager.transform;
  let count = 0;
  const visit = (node: Object3D): void => {
    for (const child of getDisplayChildren(node)) {
      if (!isMVRObject(child)) continue;
      if (!isContainerObject(child)) count += 1;
      visit(child);
    }
  };
  visit(layer);
  return count;
}

function referringCount(sceneManager: SceneManager, field: 'classing' | 'mvrPosition', uuid: string): number {
  let count = 0;
  sceneManager.traverse((node) => {
    if ((node as unknown as Record<string, unknown>)[field] === uuid) count += 1;
  });
  return count;
}

// The item's name and the number of objects its deletion takes or changes; null when there is no such item.
export function deletionScope(sceneManager: SceneManager, kind: DeletedKind, uuid: string) {
  const items =
    kind === 'layer' ? sceneManager.layersList : kind === 'class' ? sceneManager.classesList : sceneManager.positionsList;
  const item = items.find((candidate) => candidate.uuid === uuid);
  if (!item) return null;
  const count =
    kind === 'layer'
      ? layerObjectCount(sceneManager, item)
      : referringCount(sceneManager, kind === 'class' ? 'classing' : 'mvrPosition', uuid);
  return { name: item.name, count };
}

// Whether to go ahead: asked through the shell's confirmation dialog when objects are touched.
export async function confirmDeletion(sceneManager: SceneManager, kind: DeletedKind, uuid: string): Promise<boolean> {
  const scope = deletionScope(sceneManager, kind, uuid);
  if (!scope) return false;
  if (scope.count === 0) return true;
  const { title, message } = TEXTS[kind];
  return dialog.confirm(message(scope.name, scope.count), { title, kind: 'warning' });
}

// The same; a dialog that fails says so and deletes nothing.
export async function askBeforeDeleting(sceneManager: SceneManager, kind: DeletedKind, uuid: string): Promise<boolean> {
  try {
    return await confirmDeletion(sceneManager, kind, uuid);
  } catch (error) {
    notifications.error(`Could not ask before deleting: ${errorText(error)}`);
    return false;
  }
}
