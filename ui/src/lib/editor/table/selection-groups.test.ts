import { describe, expect, it } from 'vitest';
import { MVRGroupObject, MVRTruss, rawChildren } from '../scene-model';
import { makeFixture } from '../testing/fixtures';
import { findGroupOfSelection, getGroupMembers, kindGroups } from './selection-groups';

describe('selection groups', () => {
  it('recognises a group only when the selection is exactly its members', () => {
    const group = new MVRGroupObject('G');
    const [a, b] = [makeFixture(), new MVRTruss()];
    group.add(a, b);
    const groups = [new MVRGroupObject('Empty'), group];
    expect(findGroupOfSelection(new Set([a.uuid, b.uuid]), groups, rawChildren)).toBe(group);
    expect(findGroupOfSelection(new Set([a.uuid]), groups, rawChildren)).toBeUndefined();
    expect(getGroupMembers(group.uuid, groups, rawChildren)).toEqual([a, b]);
    expect(getGroupMembers('none', groups, rawChildren)).toEqual([]);
  });

  it('splits the selection by kind in order of first appearance', () => {
    const [f1, t, f2] = [makeFixture(), new MVRTruss(), makeFixture()];
    expect(kindGroups([f1, t, f2]).map((g) => [g.type, g.objects.length])).toEqual([['MVRFixture', 2], ['MVRTruss', 1]]);
  });
});
