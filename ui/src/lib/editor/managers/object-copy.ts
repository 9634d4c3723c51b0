import { Matrix4, type Object3D, type Vector3 } from 'three';
import { nameOrType } from '../commands/display-name';
import { fixturesIn } from '../patch/fixture-walk';
import type { MVRFixture } from '../scene-model';

export interface PlacedCopy {
  copy: Object3D;
  parent: Object3D;
}

// A copy of the source shifted by a world-space offset, to be added as the last child of the
// source's true parent. Every fixture of the copy, nested ones too, starts unpatched and
// unnumbered.
export function copyWithOffset(
  source: Object3D,
  offset: Vector3,
  suffix: string,
  trueParent: (object: Object3D) => Object3D
): PlacedCopy {
  const parent = trueParent(source);
  parent.updateWorldMatrix(true, false);
  source.updateWorldMatrix(true, false);
  const world = source.matrixWorld.clone();
  world.elements[12] += offset.x;
  world.elements[13] += offset.y;
  world.elements[14] += offset.z;
  const copy = source.clone();
  new Matrix4().copy(parent.matrixWorld).invert().multiply(world).decompose(copy.position, copy.quaternion, copy.scale);
  copy.name = nameOrType(source) + suffix;
  for (const fixture of fixturesIn(copy)) clearPatch(fixture);
  return { copy, parent };
}

function clearPatch(fixture: MVRFixture): void {
  fixture.addresses = [];
  fixture.setFixtureID('', 0);
  fixture.unitNumber = 0;
}
