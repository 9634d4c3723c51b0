// The drawing of the show: the meshes of the scene that share a geometry (the copies of a
// fixture type's parts, of a truss model, of a scene-object model) are drawn as one instanced
// mesh per look, each copy in a slot of its own with its world matrix and colour; every other
// part is drawn by a stand-in (see StandIns). The renderer walks the batches and the stand-ins,
// never the show's own objects, which stay where they are for picking, bounds, colouring and
// editing.
// The drawing persists from frame to frame: one after `refresh` finds it again from the whole
// show, world matrices included; one after `moved` or `changed` computes the world matrices of
// those objects alone and rewrites only their slots and stand-ins (and, for each mesh that left
// a batch, the slot its batch's last copy moved into); any other drawing writes nothing.
import { Group, InstancedBufferAttribute, InstancedMesh, type BufferGeometry, type Camera, type Material, type Mesh, type Object3D } from 'three';
import { DrawnMaterials } from './drawn-materials';
import { joinGroups } from './joined-groups';
import { drawingParameters, drawsNothing, partColour, partLook } from './part-look';
import { StandIns, isDrawnPart, type DrawnPart } from './stand-ins';

// Named so that the helper test skips the batches like every other editor helper.
export const PART_BATCHES_NAME = 'SharedPartsHelper';
const BATCH_NAME = 'SharedPartHelper';
// A geometry drawn by fewer meshes is drawn by their stand-ins.
const MIN_COPIES = 2;

interface Batch {
  mesh: InstancedMesh;
  // The geometry of its copies (the mesh draws it, or it with its groups of one look joined).
  geometry: BufferGeometry;
  look: string;
  // The shared materials it draws with.
  materials: Material[];
  // The mesh in each slot, in slot order.
  sources: Mesh[];
}

interface Slot {
  batch: Batch;
  index: number;
}

// What a preparation drew afresh: every part, or those under the objects listed.
export interface DrawnChanges {
  all: boolean;
  under: readonly Object3D[];
}

const isPlainMesh = (node: Object3D): node is Mesh => node.type === 'Mesh';

// The visible parts under the roots whose drawing shows something: the plain meshes by
// geometry, and the other parts.
function partsInView(roots: Iterable<Object3D>, camera: Camera) {
  const byGeometry = new Map<BufferGeometry, Mesh[]>();
  const alone: DrawnPart[] = [];
  const visit = (node: Object3D): void => {
    if (!node.visible) return;
    if (isDrawnPart(node) && node.geometry && node.layers.test(camera.layers) && !drawsNothing(node as Mesh)) {
      if (!isPlainMesh(node)) alone.push(node);
      else {
        const list = byGeometry.get(node.geometry);
        if (list) list.push(node);
        else byGeometry.set(node.geometry, [node]);
      }
    }
    for (const child of node.children) visit(child);
  };
  for (const root of roots) visit(root);
  return { byGeometry, alone };
}

// A copy's world matrix and colour into its slot.
function writeSlot(mesh: InstancedMesh, index: number, source: Mesh): void {
  (mesh.instanceMatrix.array as Float32Array).set(source.matrixWorld.elements, index * 16);
  const colours = mesh.instanceColor!.array as Float32Array;
  const colour = partColour(source);
  colours[index * 3] = colour ? colour.r : 1;
  colours[index * 3 + 1] = colour ? colour.g : 1;
  colours[index * 3 + 2] = colour ? colour.b : 1;
}

// The attribute's slots from first to last go to the GPU at the next drawing.
function sendSpan(attribute: InstancedBufferAttribute, first: number, last: number): void {
  attribute.clearUpdateRanges();
  attribute.addUpdateRange(first * attribute.itemSize, (last - first + 1) * attribute.itemSize);
  attribute.needsUpdate = true;
}

function sendWhole(attribute: InstancedBufferAttribute): void {
  attribute.clearUpdateRanges();
  attribute.needsUpdate = true;
}

// Where a part of changed objects is drawn now: not at all (hidden, removed or showing
// nothing), by a batch or a stand-in of its geometry's copies, or by a stand-in of its own.
type Place = 'none' | 'shared' | 'alone';

export class SharedPartBatches {
  readonly root = new Group();
  readonly standIns: StandIns;
  private readonly batches = new Map<BufferGeometry, Map<string, Batch>>();
  private readonly materials = new DrawnMaterials();
  private readonly slots = new Map<Mesh, Slot>();
  // The plain meshes in view drawn by their stand-ins, their geometry having too few copies;
  // by geometry.
  private readonly loners = new Map<BufferGeometry, Set<Mesh>>();
  private readonly lonerGeometry = new Map<Mesh, BufferGeometry>();
  private stale = true;
  private drawnFor: number | null = null;
  private readonly movedRoots = new Set<Object3D>();
  private readonly changedRoots = new Set<Object3D>();
  // The batches a preparation touched, with the span of slots it wrote (null: none), and
  // those given new buffers, sent whole.
  private readonly touched = new Map<Batch, [first: number, last: number] | null>();
  private readonly regrown = new Set<Batch>();
  // Slots written by the last preparation: what a frame rewrote of the batches.
  slotsWritten = 0;

  // `roots` answers the scene's children that hold the show (helpers left out); `hungOn` the
  // objects hanging on a truss, which move with it without being under it.
  constructor(
    scene: Object3D,
    private readonly roots: () => Object3D[],
    private readonly hungOn: (truss: Object3D) => Iterable<Object3D> = () => []
  ) {
    this.root.name = PART_BATCHES_NAME;
    // The instanced meshes draw world matrices: their own stay the identity.
    this.root.matrixWorldAutoUpdate = false;
    scene.add(this.root);
    this.standIns = new StandIns(scene);
  }

  // Everything drawn may have changed (every material in another mode, a new show): the next
  // drawing finds the batches again from the whole show.
  refresh(): void {
    this.stale = true;
  }

  // The objects, and everything under them, moved: the next drawing rewrites their slots.
  moved(objects: Iterable<Object3D>): void {
    for (const object of objects) this.movedRoots.add(object);
  }

  // The objects, and everything under them, were added, removed, shown, hidden, coloured or
  // given another model: the next drawing rewrites their slots in place, or takes their meshes
  // out of their batches and puts those in view in the batches they now belong to.
  changed(objects: Iterable<Object3D>): void {
    for (const object of objects) this.changedRoots.add(object);
  }

  // Before the scene is drawn with the camera; answers what was drawn afresh.
  prepare(camera: Camera): DrawnChanges {
    this.slotsWritten = 0;
    this.carryHung();
    const under = [...this.changedRoots, ...this.movedRoots];
    const all = this.stale || this.drawnFor !== camera.layers.mask;
    if (all) this.rebuild(camera);
    else {
      computeWorldMatrices(under);
      this.placeChanged(camera);
      this.rewriteMoved();
      this.send();
    }
    this.changedRoots.clear();
    this.movedRoots.clear();
    return { all, under: all ? [] : under };
  }

  // Each batched mesh's slot: its batch's instanced mesh and its index there.
  slotOf(mesh: Mesh): { batch: InstancedMesh; index: number } | null {
    const slot = this.slots.get(mesh);
    return slot ? { batch: slot.batch.mesh, index: slot.index } : null;
  }

  dispose(): void {
    this.slots.clear();
    this.clearLoners();
    this.standIns.dispose();
    for (const byLook of this.batches.values()) for (const batch of byLook.values()) this.disposeBatch(batch);
    this.batches.clear();
    this.root.removeFromParent();
  }

  // Every world matrix of the show computed, every visible part put in its batch or given its
  // stand-in again, every slot written.
  private rebuild(camera: Camera): void {
    this.stale = false;
    this.drawnFor = camera.layers.mask;
    this.slots.clear();
    this.clearLoners();
    this.standIns.clear();
    this.touched.clear();
    this.regrown.clear();
    for (const byLook of this.batches.values()) for (const batch of byLook.values()) batch.sources = [];
    const roots = this.roots();
    for (const root of roots) root.updateWorldMatrix(true, true);
    const { byGeometry, alone } = partsInView(roots, camera);
    for (const part of alone) this.standIns.add(part);
    for (const [geometry, meshes] of byGeometry) {
      if (meshes.length < MIN_COPIES) for (const mesh of meshes) this.addLoner(geometry, mesh);
      else for (const mesh of meshes) this.batchFor(geometry, mesh).sources.push(mesh);
    }
    for (const [geometry, byLook] of this.batches) {
      for (const [look, batch] of byLook) {
        if (batch.sources.length === 0) {
          this.disposeBatch(batch);
          byLook.delete(look);
        } else this.fill(batch);
      }
      if (byLook.size === 0) this.batches.delete(geometry);
    }
    this.touched.clear();
    this.regrown.clear();
  }

  private batchFor(geometry: BufferGeometry, mesh: Mesh): Batch {
    let byLook = this.batches.get(geometry);
    if (!byLook) this.batches.set(geometry, (byLook = new Map()));
    const look = partLook(mesh);
    let batch = byLook.get(look);
    if (!batch) {
      const drawing = this.drawing(geometry, mesh);
      batch = { mesh: this.instanced(drawing.geometry, drawing.material, 0, mesh), geometry, look, materials: drawing.materials, sources: [] };
      byLook.set(look, batch);
    }
    return batch;
  }

  // What a batch of the mesh's copies draws: one material, in white so that each copy's
  // colour shows as it is; or a list of them in their own colours, the groups of the geometry
  // that look the same joined (all opaque: see-through ones are drawn in the order given).
  private drawing(geometry: BufferGeometry, mesh: Mesh): { geometry: BufferGeometry; material: Material | Material[]; materials: Material[] } {
    const { material } = mesh;
    if (!Array.isArray(material)) {
      const white = this.materials.take(material, true);
      return { geometry, material: white, materials: [white] };
    }
    const joinable = material.every((entry) => !entry.transparent) && geometry.groups.every((group) => material[group.materialIndex ?? 0]);
    const looks = joinable ? material.map((entry) => drawingParameters(entry, false)) : [];
    const joined = joinable ? joinGroups(geometry, (index) => looks[index]) : null;
    const used = joined ? joined.materials.map((index) => material[index]) : material;
    const materials = used.map((entry) => this.materials.take(entry, false));
    return { geometry: joined?.geometry ?? geometry, material: materials, materials };
  }

  private disposeBatch({ mesh, materials }: Batch): void {
    mesh.removeFromParent();
    mesh.dispose();
    for (const material of materials) this.materials.release(material);
  }

  // Made empty and given its room after: three.js would write an identity into every slot,
  // which filling the batch overwrites anyway.
  private instanced(geometry: BufferGeometry, material: Material | Material[], capacity: number, like: Mesh): InstancedMesh {
    const mesh = new InstancedMesh(geometry, material, 0);
    mesh.instanceMatrix = new InstancedBufferAttribute(new Float32Array(capacity * 16), 16);
    mesh.name = BATCH_NAME;
    mesh.instanceColor = new InstancedBufferAttribute(new Float32Array(capacity * 3), 3);
    mesh.renderOrder = like.renderOrder;
    mesh.matrixAutoUpdate = false;
    mesh.count = 0;
    this.root.add(mesh);
    return mesh;
  }

  // Each copy gets its slot, written whole.
  private fill(batch: Batch): void {
    const { sources } = batch;
    if (sources.length > batch.mesh.instanceMatrix.count) this.grow(batch, sources.length);
    for (let index = 0; index < sources.length; index++) {
      const source = sources[index];
      this.slots.set(source, { batch, index });
      writeSlot(batch.mesh, index, source);
    }
    this.slotsWritten += sources.length;
    const { mesh } = batch;
    mesh.count = sources.length;
    sendWhole(mesh.instanceMatrix);
    sendWhole(mesh.instanceColor!);
    mesh.boundingSphere = null;
  }

  // The parts under the changed objects, each where it is drawn now: a part that stays in its batch is rewritten in its slot, one that keeps its stand-in
  // has it follow, any other leaves where it was for where it belongs.
  private placeChanged(camera: Camera): void {
    if (this.changedRoots.size === 0) return;
    const roots = new Set(this.roots());
    const places = new Map<DrawnPart, Place>();
    for (const object of this.changedRoots) {
      object.traverse((node) => {
        if (isDrawnPart(node) && !places.has(node)) places.set(node, 'none');
      });
      if (!isInShow(object, roots)) continue;
      const { byGeometry, alone } = partsInView([object], camera);
      for (const part of alone) places.set(part, 'alone');
      for (const meshes of byGeometry.values()) for (const mesh of meshes) places.set(mesh, 'shared');
    }
    for (const [part, place] of places) {
      if (place === 'shared' && this.rewrite(part as Mesh)) continue;
      if (place === 'shared' && this.lonerGeometry.get(part as Mesh) === part.geometry) this.standIns.follow(part);
      else if (place === 'alone' && this.standIns.follow(part)) continue;
      else {
        this.leave(part);
        if (place === 'shared') this.enter(part as Mesh);
        else if (place === 'alone') this.standIns.add(part);
      }
    }
  }

  // The mesh written again in its slot, when it has one in the batch of its geometry and look.
  private rewrite(mesh: Mesh): boolean {
    const slot = this.slots.get(mesh);
    if (!slot || slot.batch.geometry !== mesh.geometry || slot.batch.look !== partLook(mesh)) return false;
    writeSlot(slot.batch.mesh, slot.index, mesh);
    this.wrote(slot.batch, slot.index);
    return true;
  }

  // What hangs on the trusses under the moved and changed objects moved with them.
  private carryHung(): void {
    const roots = new Set([...this.changedRoots, ...this.movedRoots]);
    for (const object of roots) {
      object.traverse((node) => {
        for (const hung of this.hungOn(node)) if (!isUnder(hung, roots)) this.movedRoots.add(hung);
      });
    }
  }

  // The slots under the moved objects rewritten and their stand-ins placed; those under
  // changed objects were written with them.
  private rewriteMoved(): void {
    for (const object of this.movedRoots) {
      if (isUnder(object, this.changedRoots)) continue;
      object.traverse((node) => {
        const slot = this.slots.get(node as Mesh);
        if (slot) {
          writeSlot(slot.batch.mesh, slot.index, node as Mesh);
          this.wrote(slot.batch, slot.index);
        } else if (isDrawnPart(node)) this.standIns.place(node);
      });
    }
  }

  // Each touched batch sends the span of slots written, or its whole buffers when new.
  private send(): void {
    for (const [batch, span] of this.touched) {
      const { mesh } = batch;
      mesh.count = batch.sources.length;
      mesh.boundingSphere = null;
      if (this.regrown.has(batch)) {
        sendWhole(mesh.instanceMatrix);
        sendWhole(mesh.instanceColor!);
      } else if (span) {
        sendSpan(mesh.instanceMatrix, span[0], span[1]);
        sendSpan(mesh.instanceColor!, span[0], span[1]);
      }
    }
    this.touched.clear();
    this.regrown.clear();
  }

  private wrote(batch: Batch, index: number): void {
    this.slotsWritten += 1;
    const span = this.touched.get(batch);
    if (span) {
      span[0] = Math.min(span[0], index);
      span[1] = Math.max(span[1], index);
    } else this.touched.set(batch, [index, index]);
  }

  // A mesh in view that draws something: in its batch, or by a stand-in while its geometry has
  // too few copies; the copies it makes enough leave their stand-ins for a batch.
  private enter(mesh: Mesh): void {
    const { geometry } = mesh;
    if (this.batches.has(geometry)) {
      this.join(this.batchFor(geometry, mesh), mesh);
      return;
    }
    this.addLoner(geometry, mesh);
    const loners = this.loners.get(geometry)!;
    if (loners.size < MIN_COPIES) return;
    for (const loner of [...loners]) {
      this.removeLoner(loner);
      this.join(this.batchFor(geometry, loner), loner);
    }
  }

  private join(batch: Batch, mesh: Mesh): void {
    const index = batch.sources.length;
    if (index >= batch.mesh.instanceMatrix.count) this.grow(batch, index + 1);
    batch.sources.push(mesh);
    this.slots.set(mesh, { batch, index });
    writeSlot(batch.mesh, index, mesh);
    this.wrote(batch, index);
  }

  // The part out of its batch (the batch's last slot moved into its own), or without its
  // stand-in. A geometry left with too few copies is drawn by their stand-ins.
  private leave(part: DrawnPart): void {
    const mesh = part as Mesh;
    if (this.lonerGeometry.has(mesh)) {
      this.removeLoner(mesh);
      return;
    }
    this.standIns.remove(part);
    const slot = this.slots.get(mesh);
    if (!slot) return;
    this.slots.delete(mesh);
    const { batch, index } = slot;
    const last = batch.sources.pop()!;
    this.touched.set(batch, this.touched.get(batch) ?? null);
    if (last !== mesh) {
      batch.sources[index] = last;
      this.slots.get(last)!.index = index;
      writeSlot(batch.mesh, index, last);
      this.wrote(batch, index);
    }
    if (batch.sources.length === 0) this.drop(batch);
    if (this.copiesOf(batch.geometry) < MIN_COPIES) this.unbatch(batch.geometry);
  }

  private copiesOf(geometry: BufferGeometry): number {
    let copies = this.loners.get(geometry)?.size ?? 0;
    for (const batch of this.batches.get(geometry)?.values() ?? []) copies += batch.sources.length;
    return copies;
  }

  // The geometry's batches freed, their copies drawn by stand-ins.
  private unbatch(geometry: BufferGeometry): void {
    for (const batch of [...(this.batches.get(geometry)?.values() ?? [])]) {
      for (const mesh of batch.sources) {
        this.slots.delete(mesh);
        this.addLoner(geometry, mesh);
      }
      this.drop(batch);
    }
  }

  private drop(batch: Batch): void {
    this.disposeBatch(batch);
    this.touched.delete(batch);
    this.regrown.delete(batch);
    const byLook = this.batches.get(batch.geometry)!;
    byLook.delete(batch.look);
    if (byLook.size === 0) this.batches.delete(batch.geometry);
  }

  private addLoner(geometry: BufferGeometry, mesh: Mesh): void {
    let loners = this.loners.get(geometry);
    if (!loners) this.loners.set(geometry, (loners = new Set()));
    loners.add(mesh);
    this.lonerGeometry.set(mesh, geometry);
    this.standIns.add(mesh);
  }

  private removeLoner(mesh: Mesh): void {
    const geometry = this.lonerGeometry.get(mesh)!;
    this.lonerGeometry.delete(mesh);
    this.standIns.remove(mesh);
    const loners = this.loners.get(geometry)!;
    loners.delete(mesh);
    if (loners.size === 0) this.loners.delete(geometry);
  }

  private clearLoners(): void {
    this.loners.clear();
    this.lonerGeometry.clear();
  }

  // Room for twice as many copies; the slots kept, the old instance buffers freed.
  private grow(batch: Batch, needed: number): void {
    const old = batch.mesh;
    old.removeFromParent();
    old.dispose();
    const capacity = Math.max(MIN_COPIES, 2 ** Math.ceil(Math.log2(needed)));
    batch.mesh = this.instanced(old.geometry, old.material, capacity, batch.sources[0] ?? old);
    (batch.mesh.instanceMatrix.array as Float32Array).set(old.instanceMatrix.array);
    (batch.mesh.instanceColor!.array as Float32Array).set(old.instanceColor!.array);
    this.regrown.add(batch);
    this.touched.set(batch, this.touched.get(batch) ?? null);
  }
}

// The world matrices of the objects and of everything under them, from their parents', which
// are computed once for all their children.
function computeWorldMatrices(objects: readonly Object3D[]): void {
  const parents = new Set<Object3D>();
  for (const object of objects) {
    const { parent } = object;
    if (parent && !parents.has(parent)) {
      parent.updateWorldMatrix(true, false);
      parents.add(parent);
    }
    object.updateWorldMatrix(false, true);
  }
}

// The object is one of the roots or under one.
function isUnder(object: Object3D, roots: Set<Object3D>): boolean {
  for (let node: Object3D | null = object; node; node = node.parent) if (roots.has(node)) return true;
  return false;
}

// Shown, as are all the nodes above it up to the show's own root.
function isInShow(object: Object3D, roots: Set<Object3D>): boolean {
  for (let node: Object3D | null = object; node; node = node.parent) {
    if (!node.visible) return false;
    if (roots.has(node)) return true;
  }
  return false;
}
