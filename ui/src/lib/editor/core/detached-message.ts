import type { Object3D } from 'three';
import { nameOrType } from '../commands/display-name';
import type { Detachment } from '../managers/rigging-manager';

// The toasts after edits took objects off their trusses: one per truss, naming the object
// when it is the only one.
export function detachedMessages(detached: readonly Detachment[]): string[] {
  const byTruss = new Map<Object3D, Set<Object3D>>();
  for (const { object, truss } of detached) byTruss.set(truss, (byTruss.get(truss) ?? new Set()).add(object));
  return [...byTruss].map(([truss, objects]) => {
    const what = objects.size === 1 ? nameOrType([...objects][0]) : `${objects.size} objects`;
    return `${what} detached from ${nameOrType(truss)}`;
  });
}
