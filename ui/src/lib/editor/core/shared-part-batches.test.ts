import {
  BoxGeometry,
  BufferGeometry,
  Group,
  Line,
  LineBasicMaterial,
  Mesh,
  MeshStandardMaterial,
  PerspectiveCamera,
  Points,
  PointsMaterial,
  Scene,
  Sprite,
  SpriteMaterial,
  type InstancedMesh
} from 'three';
import { describe, expect, it, vi } from 'vitest';
import { cloneTintMaterial } from '../scene-model';
import { applyModeToMaterial } from '../render-modes/render-modes';
import { SharedPartBatches } from './shared-part-batches';

const camera = new PerspectiveCamera();

// A scene of copies of one part, each in its own group at x = 0, 1, 2, …
function copies(count: number, geometry = new BoxGeometry(), material = new MeshStandardMaterial({ color: 0x808080 })) {
  const scene = new Scene();
  const show = new Group();
  scene.add(show);
  const meshes = Array.from({ length: count }, (_, i) => {
    const holder = new Group();
    holder.position.x = i;
    const mesh = new Mesh(geometry, material);
    holder.add(mesh);
    show.add(holder);
    return mesh;
  });
  const batches = new SharedPartBatches(scene, () => [show]);
  // A drawing after an edit, and one after nothing was said to change; no world matrix is
  // computed but by the batches.
  const frame = () => {
    batches.refresh();
    still();
  };
  const still = () => batches.prepare(camera);
  const drawn = () => batches.root.children as InstancedMesh[];
  const standIns = () => batches.standIns.root.children as Mesh[];
  return { scene, show, meshes, batches, frame, still, drawn, standIns, geometry, material };
}

// A copy tinted as colouring tints it: a tint copy of the shared material.
function tint(mesh: Mesh, material: MeshStandardMaterial, colour = '#808080'): MeshStandardMaterial {
  const copy = cloneTintMaterial(material) as MeshStandardMaterial;
  copy.color.set(colour);
  mesh.material = copy;
  return copy;
}

const xOf = (batch: InstancedMesh, index: number) => batch.instanceMatrix.array[index * 16 + 12];
const worldX = (object: { matrixWorld: { elements: number[] } }) => object.matrixWorld.elements[12];
const colourAt = (batch: InstancedMesh, index: number) => [...batch.instanceColor!.array.slice(index * 3, index * 3 + 3)];

describe('shared part batches', () => {
  it('draws the copies of a part as one instanced mesh, each at its place, their world matrices computed; the copies stay as they are', () => {
    const { meshes, frame, drawn, standIns, geometry } = copies(3);
    frame();
    expect(drawn()).toHaveLength(1);
    const [batch] = drawn();
    expect([batch.geometry, batch.count, [0, 1, 2].map((i) => xOf(batch, i)), meshes.map(worldX)]).toEqual([geometry, 3, [0, 1, 2], [0, 1, 2]]);
    expect([standIns(), meshes.map((mesh) => [mesh.visible, mesh.layers.mask])]).toEqual([[], [[true, 1], [true, 1], [true, 1]]]);
  });

  it('a part without copies is drawn by a stand-in with its geometry and material, at its place', () => {
    const { meshes, frame, drawn, standIns, geometry, material } = copies(2);
    meshes[0].parent!.removeFromParent();
    frame();
    const [standIn] = standIns();
    expect([drawn().length, standIns().length, standIn.geometry, standIn.material, worldX(standIn), meshes[1].layers.mask]).toEqual([0, 1, geometry, material, 1, 1]);
  });

  it('lines, point clouds and sprites are drawn by stand-ins of their kind, which follow their part’s changes and moves', () => {
    const scene = new Scene();
    const show = new Group();
    const holder = new Group();
    const line = new Line(new BufferGeometry(), new LineBasicMaterial());
    const points = new Points(new BufferGeometry(), new PointsMaterial());
    const sprite = new Sprite(new SpriteMaterial());
    holder.add(line, points, sprite);
    show.add(holder);
    scene.add(show);
    const batches = new SharedPartBatches(scene, () => [show]);
    const drawnParts = () =>
      (batches.standIns.root.children as (Line | Points | Sprite)[]).map((standIn) => [standIn.type, standIn.geometry, standIn.material, worldX(standIn)]);
    batches.prepare(camera);
    expect(drawnParts()).toEqual([line, points, sprite].map((part) => [part.type, part.geometry, part.material, 0]));
    line.material = new LineBasicMaterial({ color: 0xff0000 });
    points.geometry = new BufferGeometry();
    batches.changed([line, points]);
    holder.position.x = 3;
    batches.moved([holder]);
    batches.prepare(camera);
    expect(drawnParts()).toEqual([line, points, sprite].map((part) => [part.type, part.geometry, part.material, 3]));
    sprite.visible = false;
    batches.changed([sprite]);
    batches.prepare(camera);
    expect(drawnParts().map(([type]) => type)).toEqual(['Line', 'Points']);
  });

  it('follows moves, hiding and removal of copies; a batch left without copies is freed, its geometry kept', () => {
    const { meshes, frame, drawn, standIns, geometry } = copies(3);
    const freeGeometry = vi.spyOn(geometry, 'dispose');
    frame();
    const [batch] = drawn();
    meshes[2].parent!.position.x = 7;
    meshes[0].parent!.visible = false;
    frame();
    expect([batch.count, xOf(batch, 0), xOf(batch, 1)]).toEqual([2, 1, 7]);
    const freeBatch = vi.fn();
    batch.addEventListener('dispose', freeBatch);
    meshes[1].removeFromParent();
    frame();
    expect([drawn().length, standIns().map(worldX), freeBatch.mock.calls.length]).toEqual([0, [7], 1]);
    expect(freeGeometry).not.toHaveBeenCalled();
  });

  it('draws tint copies of one material together, each copy in its own colour', () => {
    const { meshes, frame, drawn, material } = copies(3);
    const red = tint(meshes[0], material, '#ff0000');
    tint(meshes[1], material, '#0000ff');
    frame();
    expect(drawn()).toHaveLength(1);
    const [batch] = drawn();
    expect([colourAt(batch, 0), colourAt(batch, 1)]).toEqual([[1, 0, 0], [0, 0, 1]]);
    expect((batch.material as MeshStandardMaterial).color.getHex()).toBe(0xffffff);
    red.color.set('#00ff00');
    frame();
    expect(colourAt(batch, 0)).toEqual([0, 1, 0]);
  });

  it('copies that look different are drawn apart, and together again when they look alike', () => {
    const { meshes, frame, drawn, material } = copies(4);
    const seeThrough = [tint(meshes[0], material), tint(meshes[1], material)];
    for (const copy of seeThrough) applyModeToMaterial(copy, 'xray');
    frame();
    const looks = drawn().map((batch) => [batch.count, (batch.material as MeshStandardMaterial).opacity]);
    expect(looks.sort()).toEqual([[2, 0.3], [2, 1]]);
    for (const copy of seeThrough) applyModeToMaterial(copy, 'normal');
    frame();
    expect(drawn().map((batch) => batch.count)).toEqual([4]);
  });

  it('leaves out of the drawing what would show nothing, and draws it again once it shows', () => {
    const rail = new MeshStandardMaterial({ transparent: true, opacity: 0, depthWrite: false });
    const { meshes, batches, frame, drawn, standIns } = copies(2, new BoxGeometry(), rail);
    frame();
    expect([drawn().length, standIns().length]).toEqual([0, 0]);
    rail.opacity = 0.6;
    frame();
    expect([drawn().map((batch) => batch.count), meshes.map((mesh) => batches.slotOf(mesh)?.index)]).toEqual([[2], [0, 1]]);
  });

  it('a drawing with nothing changed writes no slot and computes no world matrix; a move computes and rewrites only the moved copies', () => {
    const { meshes, batches, frame, still, drawn } = copies(3);
    frame();
    expect(batches.slotsWritten).toBe(3);
    const [batch] = drawn();
    meshes[1].parent!.position.x = 9;
    meshes[2].parent!.position.x = 5;
    still();
    expect([batches.slotsWritten, drawn()[0], xOf(batch, 1), meshes.map(worldX)]).toEqual([0, batch, 1, [0, 1, 2]]);
    batches.moved([meshes[1].parent!]);
    still();
    expect([batches.slotsWritten, xOf(batch, 1), batch.instanceMatrix.updateRanges, meshes.map(worldX)]).toEqual([1, 9, [{ start: 16, count: 16 }], [0, 9, 2]]);
    expect(batches.slotOf(meshes[1])).toEqual({ batch, index: 1 });
    still();
    expect(batches.slotsWritten).toBe(0);
  });

  it('what hangs on a moved truss without being under it moves with it; nothing else is rewritten', () => {
    const scene = new Scene();
    const show = new Group();
    scene.add(show);
    const [geometry, material] = [new BoxGeometry(), new MeshStandardMaterial()];
    const [truss, hung, other] = [0, 1, 2].map((x) => {
      const holder = new Group();
      holder.position.x = x;
      holder.add(new Mesh(geometry, material));
      show.add(holder);
      return holder;
    });
    const batches = new SharedPartBatches(scene, () => [show], (object) => (object === truss ? [hung] : []));
    batches.prepare(camera);
    // The truss moved, and the rigging put what hangs on it in its new place.
    truss.position.y = 2;
    hung.position.y = 1.5;
    other.position.y = 9;
    batches.moved([truss]);
    batches.prepare(camera);
    const [batch] = batches.root.children as InstancedMesh[];
    expect([batches.slotsWritten, [0, 1, 2].map((i) => batch.instanceMatrix.array[i * 16 + 13])]).toEqual([2, [2, 1.5, 0]]);
  });

  it('a copy hidden leaves its batch, the last slot moving into its own; shown again it takes the last slot', () => {
    const { meshes, batches, frame, still, drawn } = copies(4);
    frame();
    const [batch] = drawn();
    const holder = meshes[1].parent!;
    holder.visible = false;
    batches.changed([holder]);
    still();
    expect([batches.slotsWritten, batch.count, xOf(batch, 1), batches.slotOf(meshes[3])?.index, batches.slotOf(meshes[1])]).toEqual([1, 3, 3, 1, null]);
    expect(batch.instanceMatrix.updateRanges).toEqual([{ start: 16, count: 16 }]);
    holder.visible = true;
    batches.changed([holder]);
    still();
    expect([batches.slotsWritten, batch.count, batches.slotOf(meshes[1])?.index, xOf(batch, 3)]).toEqual([1, 4, 3, 1]);
  });

  it('copies added are written at the end of a batch grown for them, the others kept', () => {
    const { show, meshes, batches, frame, still, drawn, geometry, material } = copies(2);
    frame();
    const added = [2, 3, 4].map((x) => {
      const holder = new Group();
      holder.position.x = x;
      holder.add(new Mesh(geometry, material));
      show.add(holder);
      return holder;
    });
    batches.changed(added);
    still();
    const [batch] = drawn();
    expect([batches.slotsWritten, batch.count, [0, 1, 2, 3, 4].map((i) => xOf(batch, i)), batches.slotOf(meshes[0])?.batch]).toEqual([3, 5, [0, 1, 2, 3, 4], batch]);
  });

  it('a part left with one copy is drawn by its stand-in, and by a batch again once a second copy comes', () => {
    const { show, meshes, batches, frame, still, drawn, standIns } = copies(2);
    frame();
    const holder = meshes[0].parent!;
    holder.removeFromParent();
    batches.changed([holder]);
    still();
    expect([drawn().length, standIns().map(worldX), batches.slotOf(meshes[1])]).toEqual([0, [1], null]);
    show.add(holder);
    batches.changed([holder]);
    still();
    expect([drawn().map((batch) => batch.count), meshes.map((mesh) => batches.slotOf(mesh)?.index), standIns()]).toEqual([[2], [1, 0], []]);
  });

  it('a copy that looks different after a change moves to a batch of its look', () => {
    const { meshes, batches, frame, still, drawn, material } = copies(3);
    frame();
    applyModeToMaterial(tint(meshes[0], material), 'xray');
    batches.changed([meshes[0].parent!]);
    still();
    expect(drawn().map((batch) => [batch.count, (batch.material as MeshStandardMaterial).opacity]).sort()).toEqual([[1, 0.3], [2, 1]]);
  });

  // A box whose six faces are groups of materials: the first three alike, the rest of two
  // other looks, one of them see-through where `seeThrough`.
  function faceMaterials(seeThrough = false) {
    const grey = () => new MeshStandardMaterial({ color: 0x808080, roughness: 0.5 });
    return [grey(), grey(), grey(), new MeshStandardMaterial({ color: 0xff0000 }), new MeshStandardMaterial({ color: 0x808080, roughness: 0.9, transparent: seeThrough }), grey()];
  }
  const drawnGroups = (batch: InstancedMesh) => {
    const index = batch.geometry.index!.array;
    const materials = batch.material as MeshStandardMaterial[];
    return batch.geometry.groups.map(({ start, count, materialIndex }) => [materials[materialIndex!].color.getHex(), materials[materialIndex!].roughness, [...index.slice(start, start + count)].sort((a, b) => a - b)]);
  };
  const facesOf = (geometry: BufferGeometry, faces: number[]) =>
    faces.flatMap((face) => [...geometry.index!.array.slice(geometry.groups[face].start, geometry.groups[face].start + geometry.groups[face].count)]).sort((a, b) => a - b);

  it('a batch draws the groups of its part that look alike as one, with materials shared by the batches that draw alike', () => {
    const geometry = new BoxGeometry();
    const { meshes, show, frame, drawn } = copies(2, geometry);
    const [materials, boxMaterials] = [faceMaterials(), faceMaterials()];
    for (const mesh of meshes) (mesh as Mesh).material = materials;
    const box = new BoxGeometry(2, 2, 2);
    for (const x of [5, 6]) {
      const holder = new Group();
      holder.position.x = x;
      holder.add(new Mesh(box, boxMaterials));
      show.add(holder);
    }
    frame();
    const [batch, boxBatch] = drawn();
    expect(drawnGroups(batch)).toEqual([
      [0x808080, 0.5, facesOf(geometry, [0, 1, 2, 5])],
      [0xff0000, 1, facesOf(geometry, [3])],
      [0x808080, 0.9, facesOf(geometry, [4])]
    ]);
    expect([drawn().map((drawnBatch) => drawnBatch.count), batch.geometry.attributes, boxBatch.material]).toEqual([[2, 2], geometry.attributes, batch.material]);
    expect((boxBatch.material as MeshStandardMaterial[]).every((material, k) => material === (batch.material as MeshStandardMaterial[])[k])).toBe(true);
  });

  it('a part with see-through materials keeps its groups as they are', () => {
    const geometry = new BoxGeometry();
    const { meshes, frame, drawn } = copies(2, geometry);
    const materials = faceMaterials(true);
    for (const mesh of meshes) (mesh as Mesh).material = materials;
    frame();
    const [batch] = drawn();
    expect([batch.geometry, batch.geometry.groups.length, (batch.material as MeshStandardMaterial[]).length]).toEqual([geometry, 6, 6]);
  });

  it('a shared material is freed with the last batch drawing with it', () => {
    const { meshes, batches, frame, still, drawn } = copies(2);
    const red = new MeshStandardMaterial({ color: 0xff0000 });
    frame();
    const [batch] = drawn();
    const freed = vi.fn();
    (batch.material as MeshStandardMaterial).addEventListener('dispose', freed);
    for (const mesh of meshes) mesh.material = red;
    batches.changed(meshes.map((mesh) => mesh.parent!));
    still();
    expect([drawn().length, drawn()[0] === batch, freed.mock.calls.length]).toEqual([1, false, 1]);
  });

  it('dispose frees the batches and takes them and the stand-ins out of the scene; the shared geometry is kept', () => {
    const { scene, show, batches, frame, drawn, geometry } = copies(2);
    show.add(new Line(geometry, new LineBasicMaterial()));
    frame();
    const [batch] = drawn();
    const freed = vi.fn();
    batch.addEventListener('dispose', freed);
    const freedGeometry = vi.fn();
    geometry.addEventListener('dispose', freedGeometry);
    batches.dispose();
    expect([freed.mock.calls.length, freedGeometry.mock.calls.length, scene.children]).toEqual([1, 0, [show]]);
  });
});
