// One draw per shared part: the meshes of the scene that share a geometry (the copies of a
// fixture type's parts, of a truss model, of a scene-object model) are drawn as one
// instanced mesh per look, each copy in a slot of its own with its world matrix and colour.
// The batches persist from frame to frame: a drawing after `refresh` finds them again from
// the scene; one after `moved` rewrites only the slots of the moved objects' meshes; any
// other drawing writes nothing. The meshes stay where they are, for picking, bounds,
// colouring and editing; only while the scene is drawn do they step aside for their batch.
// Meshes whose drawing would show nothing step aside too.
import {
  Group,
  InstancedBufferAttribute,
  InstancedMesh,
  type BufferGeometry,
  type Camera,
  type Material,
  type Mesh,
  type Object3D
} from 'three';
import { drawsNothing, partColour, partLook } from './part-look';

// Named so that the helper test skips the batches like every other editor helper.
export const PART_BATCHES_NAME = 'SharedPartsHelper';
const BATCH_NAME = 'SharedPartHelper';
// A geometry drawn by fewer meshes is drawn by them.
const MIN_COPIES = 2;

interface Batch {
  mesh: InstancedMesh;
  sources: Mesh[];
}

interface Slot {
  batch: Batch;
  index: number;
}

const isPlainMesh = (node: Object3D): node is Mesh => node.type === 'Mesh';

// The visible meshes under the roots, by geometry, and those whose drawing shows nothing.
function meshesInView(roots: Object3D[], camera: Camera) {
  const byGeometry = new Map<BufferGeometry, Mesh[]>();
  const blank: Mesh[] = [];
  const visit = (node: Object3D): void => {
    if (!node.visible) return;
    if (isPlainMesh(node) && node.geometry && node.layers.test(camera.layers)) {
      const list = drawsNothing(node) ? blank : byGeometry.get(node.geometry);
      if (list) list.push(node);
      else byGeometry.set(node.geometry, [node]);
    }
    for (const child of node.children) visit(child);
  };
  for (const root of roots) visit(root);
  return { byGeometry, blank };
}

// The batch's own materials: copies of the first copy's, drawn in white so that each
// copy's colour shows as it is.
function batchMaterial(source: Mesh): Material | Material[] {
  const copy = (material: Material) => {
    const own = material.clone();
    own.userData = {};
    return own;
  };
  if (Array.isArray(source.material)) return source.material.map(copy);
  const material = copy(source.material);
  (material as Material & { color?: { setRGB(r: number, g: number, b: number): void } }).color?.setRGB(1, 1, 1);
  return material;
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

function disposeBatch({ mesh }: Batch): void {
  mesh.removeFromParent();
  mesh.dispose();
  for (const material of Array.isArray(mesh.material) ? mesh.material : [mesh.material]) material.dispose();
}

export class SharedPartBatches {
  readonly root = new Group();
  private readonly batches = new Map<BufferGeometry, Map<string, Batch>>();
  private readonly slots = new Map<Mesh, Slot>();
  // The meshes out of each drawing, and their own layer masks.
  private readonly stepped: Mesh[] = [];
  private readonly steppedMasks: number[] = [];
  private stale = true;
  private drawnFor: number | null = null;
  private readonly movedRoots = new Set<Object3D>();
  // Slots written by the last preparation: what a frame rewrote of the batches.
  slotsWritten = 0;

  // `roots` answers the scene's children that hold the show (helpers left out).
  constructor(
    scene: Object3D,
    private readonly roots: () => Object3D[]
  ) {
    this.root.name = PART_BATCHES_NAME;
    scene.add(this.root);
  }

  // What is drawn changed (objects added or removed, shown or hidden, coloured, drawn in
  // another mode): the next drawing finds the batches again.
  refresh(): void {
    this.stale = true;
  }

  // The objects, and everything under them, moved: the next drawing rewrites their slots.
  moved(objects: Iterable<Object3D>): void {
    for (const object of objects) this.movedRoots.add(object);
  }

  // Before the scene is drawn, its world matrices current.
  prepare(camera: Camera): void {
    this.slotsWritten = 0;
    if (this.stale || this.drawnFor !== camera.layers.mask) this.rebuild(camera);
    else this.rewriteMoved();
    this.movedRoots.clear();
    for (const mesh of this.stepped) mesh.layers.mask = 0;
  }

  // After the scene was drawn: the copies are themselves again.
  restore(): void {
    const { stepped, steppedMasks } = this;
    for (let i = 0; i < stepped.length; i++) stepped[i].layers.mask = steppedMasks[i];
  }

  // Each batched mesh's slot: its batch's instanced mesh and its index there.
  slotOf(mesh: Mesh): { batch: InstancedMesh; index: number } | null {
    const slot = this.slots.get(mesh);
    return slot ? { batch: slot.batch.mesh, index: slot.index } : null;
  }

  dispose(): void {
    this.restore();
    this.stepped.length = 0;
    this.slots.clear();
    for (const byLook of this.batches.values()) for (const batch of byLook.values()) disposeBatch(batch);
    this.batches.clear();
    this.root.removeFromParent();
  }

  // Every visible mesh of the show put in its batch again, every slot written.
  private rebuild(camera: Camera): void {
    this.stale = false;
    this.drawnFor = camera.layers.mask;
    this.restore();
    this.stepped.length = 0;
    this.steppedMasks.length = 0;
    this.slots.clear();
    for (const byLook of this.batches.values()) for (const batch of byLook.values()) batch.sources = [];
    const { byGeometry, blank } = meshesInView(this.roots(), camera);
    for (const mesh of blank) this.stepAside(mesh);
    for (const [geometry, meshes] of byGeometry) {
      if (meshes.length < MIN_COPIES) continue;
      for (const mesh of meshes) this.batchFor(geometry, mesh).sources.push(mesh);
    }
    for (const [geometry, byLook] of this.batches) {
      for (const [look, batch] of byLook) {
        if (batch.sources.length === 0) {
          disposeBatch(batch);
          byLook.delete(look);
        } else this.fill(batch);
      }
      if (byLook.size === 0) this.batches.delete(geometry);
    }
  }

  private batchFor(geometry: BufferGeometry, mesh: Mesh): Batch {
    let byLook = this.batches.get(geometry);
    if (!byLook) this.batches.set(geometry, (byLook = new Map()));
    const look = partLook(mesh);
    let batch = byLook.get(look);
    if (!batch) {
      batch = { mesh: this.instanced(geometry, batchMaterial(mesh), 0, mesh), sources: [] };
      byLook.set(look, batch);
    }
    return batch;
  }

  // Made empty and given its room after: three.js would write an identity into every slot,
  // which filling the batch overwrites anyway.
  private instanced(geometry: BufferGeometry, material: Material | Material[], capacity: number, like: Mesh): InstancedMesh {
    const mesh = new InstancedMesh(geometry, material, 0);
    mesh.instanceMatrix = new InstancedBufferAttribute(new Float32Array(capacity * 16), 16);
    mesh.name = BATCH_NAME;
    mesh.instanceColor = new InstancedBufferAttribute(new Float32Array(capacity * 3), 3);
    mesh.renderOrder = like.renderOrder;
    mesh.count = 0;
    this.root.add(mesh);
    return mesh;
  }

  // Each copy gets its slot, written whole; the copies sit the drawings out.
  private fill(batch: Batch): void {
    const { sources } = batch;
    if (sources.length > batch.mesh.instanceMatrix.count) this.grow(batch, sources.length);
    for (let index = 0; index < sources.length; index++) {
      const source = sources[index];
      this.slots.set(source, { batch, index });
      writeSlot(batch.mesh, index, source);
      this.stepAside(source);
    }
    this.slotsWritten += sources.length;
    const { mesh } = batch;
    mesh.count = sources.length;
    for (const attribute of [mesh.instanceMatrix, mesh.instanceColor!]) {
      attribute.clearUpdateRanges();
      attribute.needsUpdate = true;
    }
    mesh.boundingSphere = null;
  }

  // The slots of the batched meshes under the moved objects rewritten; each batch sends the
  // span of slots written.
  private rewriteMoved(): void {
    const spans = new Map<InstancedMesh, [first: number, last: number]>();
    for (const object of this.movedRoots) {
      object.traverse((node) => {
        const slot = this.slots.get(node as Mesh);
        if (!slot) return;
        const { mesh } = slot.batch;
        writeSlot(mesh, slot.index, node as Mesh);
        const span = spans.get(mesh);
        if (span) {
          span[0] = Math.min(span[0], slot.index);
          span[1] = Math.max(span[1], slot.index);
        } else spans.set(mesh, [slot.index, slot.index]);
        this.slotsWritten += 1;
      });
    }
    for (const [mesh, [first, last]] of spans) {
      sendSpan(mesh.instanceMatrix, first, last);
      sendSpan(mesh.instanceColor!, first, last);
      mesh.boundingSphere = null;
    }
  }

  // Out of the drawings until the batches are found again.
  private stepAside(mesh: Mesh): void {
    this.stepped.push(mesh);
    this.steppedMasks.push(mesh.layers.mask);
  }

  // Room for twice as many copies; the old instance buffers are freed.
  private grow(batch: Batch, needed: number): void {
    const old = batch.mesh;
    old.removeFromParent();
    old.dispose();
    const capacity = Math.max(MIN_COPIES, 2 ** Math.ceil(Math.log2(needed)));
    batch.mesh = this.instanced(old.geometry, old.material, capacity, batch.sources[0]);
  }
}
