import { Scene } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRGroupObject, MVRLayer, MVRTruss, rawChildren } from '../scene-model';
import { makeFixture } from '../testing/fixtures';
import { listRows, rowRange, searchTopLevel, type ListingOptions } from './table-rows';

function show() {
  const scene = new Scene();
  const spots = new MVRLayer('Spots');
  const rig = new MVRLayer('Rig');
  const group = new MVRGroupObject('G');
  group.add(new MVRTruss('T2'));
  rig.add(makeFixture({ name: 'Spot 1', mode: 'Spot' }), new MVRTruss('T1'), group, makeFixture({ name: 'Wash 1', at: [2, 7] }));
  spots.add(new MVRTruss('Pipe'));
  scene.add(spots, rig);
  return { scene, spots, rig, group };
}

const list = (options: Partial<ListingOptions> & Pick<ListingOptions, 'objects'>) =>
  listRows({ childrenOf: rawChildren, collapsed: new Set(), selectedOnly: false, selected: [], ...options });
const names = (rows: { object: { name: string } }[]) => rows.map((row) => row.object.name);

describe('listed rows', () => {
  it('walks the tree pre-order, skipping collapsed containers; counts listed children of layers', () => {
    const { scene, group, rig } = show();
    const rows = list({ objects: scene.children });
    expect(names(rows)).toEqual(['Spots', 'Pipe', 'Rig', 'Spot 1', 'T1', 'G', 'T2', 'Wash 1']);
    expect(rows.map((row) => row.level)).toEqual([0, 1, 0, 1, 1, 1, 2, 1]);
    expect(names(list({ objects: scene.children, collapsed: new Set([group.uuid]) }))).not.toContain('T2');
    const filtered = list({ objects: scene.children, filters: { advanced: [{ columnId: 'mvrName', op: 'contains', value: '' }] } });
    expect(filtered.find((row) => row.object === rig)?.childCount).toBe(4);
  });

  it('turns flat once a type filter is active, and lists the selection alone in selected-only mode', () => {
    const { scene, rig } = show();
    const flat = list({ objects: scene.children, filters: { typeIn: ['MVRTruss'] }, sort: [{ columnId: 'mvrName', direction: 'asc' }] });
    expect(names(flat)).toEqual(['Pipe', 'T1', 'T2']);
    expect(names(list({ objects: scene.children, selectedOnly: true, selected: [rig, rig.children[0]] }))).toEqual(['Spot 1']);
  });

  it('ranges from the anchor to the clicked row without containers', () => {
    const { scene, rig } = show();
    const rows = list({ objects: scene.children });
    const range = rowRange(rows, rig.children[3], scene.children[0].children[0]);
    expect(range.map((object) => object.name)).toEqual(['Pipe', 'Spot 1', 'T1', 'T2', 'Wash 1']);
  });
});

describe('search', () => {
  it('keeps a layer with its matching children, or whole when the layer itself matches', () => {
    const { scene, rig, spots } = show();
    const bySpot = searchTopLevel(scene.children, ' spot ', rawChildren);
    expect(bySpot.objects).toEqual([spots, rig]);
    expect(bySpot.childrenOverride.get(rig.uuid)?.map((o) => o.name)).toEqual(['Spot 1']);
    expect(bySpot.childrenOverride.has(spots.uuid)).toBe(false);
    expect(searchTopLevel(scene.children, '2.7', rawChildren).childrenOverride.get(rig.uuid)?.map((o) => o.name)).toEqual(['Wash 1']);
  });
});
