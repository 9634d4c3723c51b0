import type { Intersection, Object3D } from 'three';
import type { EventManager } from '../managers/event-manager';
import type { SelectionManager } from '../managers/selection-manager';
import type { TransformManager } from '../managers/transform-manager';
import { findMVRAncestor, isEffectivelyHidden, isInLockedLayer, isWithin, type ParentOf } from '../scene-model';
import { isHelper } from '../scene-model';

// What the pick rules read of the scene manager.
export interface PickContext {
  events: EventManager;
  selection: SelectionManager;
  transform: TransformManager;
}

interface ModifierKeys {
  ctrlKey: boolean;
  metaKey: boolean;
}

// Neither a helper, nor in a locked layer, nor hidden by itself or an ancestor.
export function isSelectable(object: Object3D, parentOf: ParentOf): boolean {
  return !isHelper(object) && !isInLockedLayer(object, parentOf) && !isEffectivelyHidden(object, parentOf);
}

// The nearest hit whose top parent is selectable, with that top parent.
function firstSelectableHit({ events, transform }: PickContext, intersections: Intersection[]) {
  for (const hit of intersections) {
    const top = events.getTopParent(hit.object);
    if (isSelectable(top, transform.getTrueParent)) return { object: hit.object, top };
  }
  return null;
}

export function pickFirstSelectable(context: PickContext, intersections: Intersection[]): Object3D | null {
  return firstSelectableHit(context, intersections)?.top ?? null;
}

// The innermost scene object under the pointer, inside groups too.
export function pickFirstDrillable({ transform }: PickContext, intersections: Intersection[]): Object3D | null {
  for (const hit of intersections) {
    const object = findMVRAncestor(hit.object, transform.getTrueParent);
    if (object && isSelectable(object, transform.getTrueParent)) return object;
  }
  return null;
}

export function handleSceneClick(context: PickContext, intersections: Intersection[], keys: ModifierKeys): void {
  const { selection, transform } = context;
  const toggle = keys.ctrlKey || keys.metaKey;
  const hit = firstSelectableHit(context, intersections);
  if (!hit) {
    if (!toggle) selection.clearSelection();
    return;
  }
  // A click on a member of a multiple selection, or on anything inside one, changes nothing.
  const selected = selection.getSelectedObjects();
  if (selected.length > 1 && selected.some((member) => isWithin(hit.object, member))) return;
  const picked = hit.top;
  if (picked.type === 'MVRGroupObject') {
    const members = transform.getDisplayChildren(picked);
    selection.selectMultiple(toggle ? [...selection.getSelectedObjects(), ...members] : members);
    return;
  }
  selection.handleClick(picked, keys.ctrlKey, keys.metaKey);
}

export function handleMarqueeSelect({ selection, transform }: PickContext, objects: Object3D[], additive: boolean): void {
  const kept = objects.filter(
    (object) => !isInLockedLayer(object, transform.getTrueParent) && !isEffectivelyHidden(object, transform.getTrueParent)
  );
  selection.selectMultiple(additive ? [...selection.getSelectedObjects(), ...kept] : kept);
}
