import { BoxGeometry, Group, Mesh, MeshStandardMaterial, PerspectiveCamera, Scene, type InstancedMesh } from 'three';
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
  // A drawing after an edit, and one after nothing was said to change.
  const frame = () => {
    batches.refresh();
    still();
  };
  const still = () => {
    scene.updateMatrixWorld();
    batches.prepare(camera);
  };
  const drawn = () => batches.root.children as InstancedMesh[];
  return { scene, show, meshes, batches, frame, still, drawn, geometry, material };
}

// A copy tinted as colouring tints it: a tint copy of the shared material.
function tint(mesh: Mesh, material: MeshStandardMaterial, colour = '#808080'): MeshStandardMaterial {
  const copy = cloneTintMaterial(material) as MeshStandardMaterial;
  copy.color.set(colour);
  mesh.material = copy;
  return copy;
}

const xOf = (batch: InstancedMesh, index: number) => batch.instanceMatrix.array[index * 16 + 12];
const colourAt = (batch: InstancedMesh, index: number) => [...batch.instanceColor!.array.slice(index * 3, index * 3 + 3)];

describe('shared part batches', () => {
  it('draws the copies of a part as one instanced mesh, each at its place; they are back after the frame', () => {
    const { meshes, batches, frame, drawn, geometry } = copies(3);
    frame();
    expect(drawn()).toHaveLength(1);
    const [batch] = drawn();
    expect([batch.geometry, batch.count, [0, 1, 2].map((i) => xOf(batch, i))]).toEqual([geometry, 3, [0, 1, 2]]);
    expect(meshes.map((mesh) => mesh.layers.mask)).toEqual([0, 0, 0]);
    batches.restore();
    expect(meshes.map((mesh) => mesh.layers.mask)).toEqual([1, 1, 1]);
  });

  it('a part without copies is drawn by its own mesh', () => {
    const { meshes, frame, drawn } = copies(1);
    frame();
    expect([drawn().length, meshes[0].layers.mask]).toEqual([0, 1]);
  });

  it('follows moves, hiding and removal of copies; a batch left without copies is freed, its geometry kept', () => {
    const { meshes, frame, drawn, geometry } = copies(3);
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
    expect([drawn().length, meshes[2].layers.mask, freeBatch.mock.calls.length]).toEqual([0, 1, 1]);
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

  it('leaves out of the frame what would show nothing, and draws it again once it shows', () => {
    const rail = new MeshStandardMaterial({ transparent: true, opacity: 0, depthWrite: false });
    const { meshes, batches, frame, drawn } = copies(1, new BoxGeometry(), rail);
    frame();
    expect([drawn().length, meshes[0].layers.mask]).toEqual([0, 0]);
    batches.restore();
    rail.opacity = 0.6;
    frame();
    expect(meshes[0].layers.mask).toBe(1);
  });

  it('a drawing with nothing changed writes no slot and keeps the copies out of it; a move rewrites only the moved copies', () => {
    const { meshes, batches, frame, still, drawn } = copies(3);
    frame();
    expect(batches.slotsWritten).toBe(3);
    batches.restore();
    const [batch] = drawn();
    meshes[1].parent!.position.x = 9;
    still();
    expect([batches.slotsWritten, drawn()[0], xOf(batch, 1), meshes.map((mesh) => mesh.layers.mask)]).toEqual([0, batch, 1, [0, 0, 0]]);
    batches.restore();
    batches.moved([meshes[1].parent!]);
    still();
    expect([batches.slotsWritten, xOf(batch, 1), batch.instanceMatrix.updateRanges]).toEqual([1, 9, [{ start: 16, count: 16 }]]);
    expect(batches.slotOf(meshes[1])).toEqual({ batch, index: 1 });
    batches.restore();
    still();
    expect(batches.slotsWritten).toBe(0);
  });

  it('a copy hidden leaves its batch, the last slot moving into its own; shown again it takes the last slot', () => {
    const { meshes, batches, frame, still, drawn } = copies(4);
    frame();
    batches.restore();
    const [batch] = drawn();
    const holder = meshes[1].parent!;
    holder.visible = false;
    batches.changed([holder]);
    still();
    expect([batches.slotsWritten, batch.count, xOf(batch, 1), batches.slotOf(meshes[3])?.index, batches.slotOf(meshes[1])]).toEqual([1, 3, 3, 1, null]);
    expect(batch.instanceMatrix.updateRanges).toEqual([{ start: 16, count: 16 }]);
    batches.restore();
    holder.visible = true;
    batches.changed([holder]);
    still();
    expect([batches.slotsWritten, batch.count, batches.slotOf(meshes[1])?.index, xOf(batch, 3)]).toEqual([1, 4, 3, 1]);
  });

  it('copies added are written at the end of a batch grown for them, the others kept', () => {
    const { show, meshes, batches, frame, still, drawn, geometry, material } = copies(2);
    frame();
    batches.restore();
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

  it('a part left with one copy is drawn by it again, and by a batch once a second copy comes', () => {
    const { show, meshes, batches, frame, still, drawn } = copies(2);
    frame();
    batches.restore();
    const holder = meshes[0].parent!;
    holder.removeFromParent();
    batches.changed([holder]);
    still();
    expect([drawn().length, meshes[1].layers.mask, batches.slotOf(meshes[1])]).toEqual([0, 1, null]);
    show.add(holder);
    batches.changed([holder]);
    still();
    expect([drawn().map((batch) => batch.count), meshes.map((mesh) => mesh.layers.mask)]).toEqual([[2], [0, 0]]);
  });

  it('a copy that looks different after a change moves to a batch of its look', () => {
    const { meshes, batches, frame, still, drawn, material } = copies(3);
    frame();
    batches.restore();
    applyModeToMaterial(tint(meshes[0], material), 'xray');
    batches.changed([meshes[0].parent!]);
    still();
    expect(drawn().map((batch) => [batch.count, (batch.material as MeshStandardMaterial).opacity]).sort()).toEqual([[1, 0.3], [2, 1]]);
  });

  it('dispose frees the batches and leaves the copies drawn by themselves', () => {
    const { scene, meshes, batches, frame, drawn } = copies(2);
    frame();
    const [batch] = drawn();
    const freed = vi.fn();
    batch.addEventListener('dispose', freed);
    batches.dispose();
    expect([freed.mock.calls.length, scene.children.includes(batches.root), meshes[0].layers.mask]).toEqual([1, false, 1]);
  });
});
