import { Group, Mesh, MeshBasicMaterial, MeshStandardMaterial, BoxGeometry } from 'three';
import { describe, expect, it } from 'vitest';
import { firstMaterialColor } from './card-lookups';

describe('card lookups', () => {
  it('finds the first coloured material depth first, a node before its children', () => {
    const root = new Group();
    const branch = new Group();
    branch.add(new Mesh(new BoxGeometry(), new MeshBasicMaterial({ color: 0x00ff00 })));
    root.add(branch, new Mesh(new BoxGeometry(), [new MeshStandardMaterial({ color: 0xff0000 })]));
    expect(firstMaterialColor(root)).toBe('#00ff00');
    expect(firstMaterialColor(new Group())).toBeNull();
  });
});
