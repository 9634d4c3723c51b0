// Groups that hold a single real object are dissolved: the object takes the group's
// place, its matrix and, when it has none, its name. Repeats until nothing changes, so
// chains of single-child groups collapse completely. A group or scene object that keeps
// elements of the file stays, so that they are written back.
import { composeMvrMatrices } from './matrix';
import type { ImportedObject } from './records';

const GROUP = 'MVRGroupObject';
const isBlank = (text: string | undefined) => (text ?? '').trim() === '';

export function flattenSingleChildGroups(objects: ImportedObject[]): ImportedObject[] {
  const list = objects.map((object) => ({ ...object }));
  // Children by parent id, built once and kept up to date as objects move or go.
  const children = new Map<string | null, Set<ImportedObject>>();
  const childrenOf = (id: string | null) => {
    if (!children.has(id)) children.set(id, new Set());
    return children.get(id)!;
  };
  for (const object of list) childrenOf(object.parentId).add(object);

  const keeps = (object: ImportedObject) => (object.kept?.length ?? 0) > 0;
  const isEmptySceneObject = (object: ImportedObject) =>
    object.type === 'MVRSceneObject' && isBlank(object.geometryFile) && childrenOf(object.id).size === 0 && !keeps(object);

  const removed = new Set<ImportedObject>();
  const dissolve = (group: ImportedObject, child: ImportedObject, empties: ImportedObject[]) => {
    for (const gone of [group, ...empties]) {
      removed.add(gone);
      childrenOf(gone.parentId).delete(gone);
    }
    children.delete(group.id);
    child.parentId = group.parentId;
    child.matrix = composeMvrMatrices(group.matrix, child.matrix);
    if (isBlank(child.name)) child.name = group.name;
    childrenOf(child.parentId).add(child);
  };

  let changed = true;
  while (changed) {
    changed = false;
    for (const group of list) {
      if (group.type !== GROUP || removed.has(group) || keeps(group)) continue;
      const members = [...childrenOf(group.id)];
      const real = members.filter((member) => !isEmptySceneObject(member));
      if (real.length !== 1 || real[0].type === GROUP) continue;
      dissolve(group, real[0], members.filter((member) => member !== real[0]));
      changed = true;
    }
  }
  return list.filter((object) => !removed.has(object));
}
