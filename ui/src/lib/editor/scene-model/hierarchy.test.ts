import { Group, Scene } from 'three';
import { describe, expect, it } from 'vitest';
import {
  MVRFixture,
  MVRGroupObject,
  MVRLayer,
  collectGroups,
  findGroupAncestor,
  findLayerAncestor,
  findMVRAncestor,
  getGroupDisplayName,
  getLayerUuid
} from './index';

describe('hierarchy helpers', () => {
  it('find the group and layer above a node', () => {
    const scene = new Scene();
    const outer = new MVRGroupObject('outer');
    const layer = new MVRLayer('L');
    const inner = new MVRGroupObject('inner');
    const fixture = new MVRFixture();
    const loose = new MVRFixture();
    scene.add(outer);
    outer.add(layer);
    layer.add(inner, loose);
    inner.add(fixture);
    const mesh = new Group();
    fixture.add(mesh);

    expect(findGroupAncestor(fixture)).toBe(inner);
    expect(findGroupAncestor(loose)).toBeNull();
    expect(findLayerAncestor(fixture)).toBe(layer);
    expect(findLayerAncestor(layer)).toBe(layer);
    expect(getLayerUuid(outer)).toBeUndefined();
    expect(findMVRAncestor(mesh)).toBe(fixture);
    expect(findGroupAncestor(fixture, (node) => node)).toBeNull();
  });

  it('collect groups only through scene objects', () => {
    const layer = new MVRLayer();
    const first = new MVRGroupObject('first');
    const nested = new MVRGroupObject('nested');
    const plain = new Group();
    const hidden = new MVRGroupObject('hidden');
    layer.add(first, plain);
    first.add(nested);
    plain.add(hidden);
    expect(collectGroups([layer]).map((group) => group.name)).toEqual(['first', 'nested']);
  });

  it.each([
    ['  Truss A ', 'Truss A'],
    ['   ', 'Unnamed Group'],
    [undefined, 'Unnamed Group']
  ])('display name of %j is %j', (name, shown) => {
    const group = new MVRGroupObject('x');
    (group as { name: string | undefined }).name = name;
    expect(getGroupDisplayName(group)).toBe(shown);
  });
});
