// One draw per shared part: the meshes of the scene that share a geometry (the copies of a
// fixture type's parts, of a truss model, of a scene-object model) are drawn, frame by
// frame, as one instanced mesh per look, each copy with its own world matrix and colour.
// The meshes stay where they are, for picking, bounds, colouring and editing; only while
// the scene is drawn do they step aside for their batch. Meshes whose drawing would show
// nothing step aside too.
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

function disposeBatch({ mesh }: Batch): void {
  mesh.removeFromParent();
  mesh.dispose();
  for (const material of Array.isArray(mesh.material) ? mesh.material : [mesh.material]) material.dispose();
}

export class SharedPartBatches {
  readonly root = new Group();
  private readonly batches = new Map<BufferGeometry, Map<string, Batch>>();
  // The meshes out of this frame's drawing, and their own layer masks.
  private readonly stepped: Mesh[] = [];
  private readonly steppedMasks: number[] = [];
  private drawnOnce = false;
  // Set for a drawing that shows the scene as the last one did, from another camera place.
  private reuse = false;

  // `roots` answers the scene's children that hold the show (helpers left out).
  constructor(
    scene: Object3D,
    private readonly roots: () => Object3D[]
  ) {
    this.root.name = PART_BATCHES_NAME;
    scene.add(this.root);
  }

  // The next drawing only sees the scene from elsewhere: it draws the batches as they are.
  reuseForNextDraw(reuse: boolean): void {
    this.reuse = reuse;
  }

  // Before the scene is drawn, its world matrices current.
  prepare(camera: Camera): void {
    const reuse = this.reuse && this.drawnOnce;
    this.reuse = false;
    this.drawnOnce = true;
    if (reuse) {
      for (const mesh of this.stepped) mesh.layers.mask = 0;
      return;
    }
    this.restore();
    this.stepped.length = 0;
    this.steppedMasks.length = 0;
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
        } else this.draw(batch);
      }
      if (byLook.size === 0) this.batches.delete(geometry);
    }
  }

  // After the scene was drawn: the copies are themselves again.
  restore(): void {
    const { stepped, steppedMasks } = this;
    for (let i = 0; i < stepped.length; i++) stepped[i].layers.mask = steppedMasks[i];
  }

  dispose(): void {
    this.restore();
    this.stepped.length = 0;
    for (const byLook of this.batches.values()) for (const batch of byLook.values()) disposeBatch(batch);
    this.batches.clear();
    this.root.removeFromParent();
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
  // which each drawing overwrites anyway.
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

  // Each copy's world matrix and colour go to its instance; the copies sit this frame out.
  private draw(batch: Batch): void {
    const { sources } = batch;
    if (sources.length > batch.mesh.instanceMatrix.count) this.grow(batch, sources.length);
    const { mesh } = batch;
    const matrices = mesh.instanceMatrix.array as Float32Array;
    const colours = mesh.instanceColor!.array as Float32Array;
    for (let index = 0; index < sources.length; index++) {
      const source = sources[index];
      matrices.set(source.matrixWorld.elements, index * 16);
      const colour = partColour(source);
      colours[index * 3] = colour ? colour.r : 1;
      colours[index * 3 + 1] = colour ? colour.g : 1;
      colours[index * 3 + 2] = colour ? colour.b : 1;
      this.stepAside(source);
    }
    mesh.count = sources.length;
    mesh.instanceMatrix.needsUpdate = true;
    mesh.instanceColor!.needsUpdate = true;
    mesh.boundingSphere = null;
    batch.sources = [];
  }

  // Out of this frame's drawing.
  private stepAside(mesh: Mesh): void {
    this.stepped.push(mesh);
    this.steppedMasks.push(mesh.layers.mask);
    mesh.layers.mask = 0;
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
