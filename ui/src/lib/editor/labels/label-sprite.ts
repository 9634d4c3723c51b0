// Every label of the scene drawn together: the pieces of their text come from one glyph atlas
// and are drawn as one mesh per atlas page, four corners a piece (a software rasteriser draws
// the instances of an instanced draw one by one, each a draw of its own). A label's pieces are laid out once, when
// its text is built, and its anchor (one texel pair: its object's world point, size and the
// slot's offset) is written then and whenever its object moves or changes; the shader turns it
// to the camera, so a drawing from another camera writes nothing. With no labels left, the
// meshes, textures and canvases are freed.
import {
  BufferAttribute,
  BufferGeometry,
  DataTexture,
  DynamicDrawUsage,
  FloatType,
  Group,
  InterleavedBuffer,
  InterleavedBufferAttribute,
  Mesh,
  NearestFilter,
  RGBAFormat,
  type Object3D
} from 'three';
import { GlyphAtlas, LINE_HEIGHT, type AtlasPage } from './glyph-atlas';
import { PIECE_FLOATS, buildLabelSprite, type LabelSprite } from './label-layout';
import type { LabelLine } from './label-lines';
import { labelMaterial, type LabelMaterial } from './label-shader';

export type { LabelSprite } from './label-layout';

// Named so that the helper test leaves the labels out of picking, render modes, part batches
// and the show's lists.
export const LABELS_NAME = 'LabelsHelper';
const PAGE_MESH_NAME = 'LabelTextHelper';
// World units of label height per line height.
const WORLD_PER_LINE = 0.2;
const WORLD_PER_PIXEL = WORLD_PER_LINE / LINE_HEIGHT;
// Drawn after everything else, over it.
const RENDER_ORDER = 1_000_000;
// Per corner of a drawn piece: its label's index, then the piece as laid out, less its page.
const CORNER_FLOATS = PIECE_FLOATS;
const CORNERS = 4;
const DRAWN_FLOATS = CORNERS * CORNER_FLOATS;
// The corners of each piece as two triangles.
const QUAD = [0, 1, 2, 0, 2, 3];
const ANCHOR_WIDTH = 1024;
const ANCHOR_FLOATS = 8;
const MIN_PIECES = 1024;

export interface PlacedLabel {
  sprite: LabelSprite;
  object: Object3D;
  dx: number;
  dy: number;
}

// Room for `capacity` pieces; the shader finds each corner's place in the quad by its index.
function pieceGeometry(capacity: number): BufferGeometry {
  const geometry = new BufferGeometry();
  const buffer = new InterleavedBuffer(new Float32Array(capacity * DRAWN_FLOATS), CORNER_FLOATS);
  buffer.setUsage(DynamicDrawUsage);
  geometry.setAttribute('pieceLabel', new InterleavedBufferAttribute(buffer, 1, 0));
  geometry.setAttribute('pieceQuad', new InterleavedBufferAttribute(buffer, 4, 1));
  geometry.setAttribute('pieceCell', new InterleavedBufferAttribute(buffer, 2, 5));
  geometry.setAttribute('pieceTint', new InterleavedBufferAttribute(buffer, 4, 7));
  const index = new Uint32Array(capacity * QUAD.length);
  for (let piece = 0; piece < capacity; piece++) QUAD.forEach((corner, k) => (index[piece * QUAD.length + k] = piece * CORNERS + corner));
  geometry.setIndex(new BufferAttribute(index, 1));
  geometry.setDrawRange(0, 0);
  return geometry;
}

const pieceBuffer = (geometry: BufferGeometry) => (geometry.getAttribute('pieceLabel') as InterleavedBufferAttribute).data;

function anchorTexture(labels: number): DataTexture {
  const rows = 2 ** Math.ceil(Math.log2(Math.max(1, Math.ceil((labels * 2) / ANCHOR_WIDTH))));
  const texture = new DataTexture(new Float32Array(ANCHOR_WIDTH * rows * 4), ANCHOR_WIDTH, rows, RGBAFormat, FloatType);
  texture.minFilter = NearestFilter;
  texture.magFilter = NearestFilter;
  texture.generateMipmaps = false;
  texture.needsUpdate = true;
  return texture;
}

const anchorCapacity = (texture: DataTexture) => (texture.image.width * texture.image.height) / 2;

// The pieces of one atlas page.
class PageBatch {
  readonly mesh: Mesh<BufferGeometry, LabelMaterial>;
  private capacity = 0;

  constructor(root: Object3D, anchors: DataTexture) {
    this.mesh = new Mesh(pieceGeometry(0), labelMaterial(anchors));
    this.mesh.name = PAGE_MESH_NAME;
    this.mesh.frustumCulled = false;
    this.mesh.renderOrder = RENDER_ORDER;
    this.mesh.raycast = () => {};
    root.add(this.mesh);
  }

  // Room for that many pieces; the array to write their corners into.
  reserve(count: number): Float32Array {
    if (count > this.capacity) {
      this.capacity = Math.max(MIN_PIECES, 2 ** Math.ceil(Math.log2(count)));
      this.mesh.geometry.dispose();
      this.mesh.geometry = pieceGeometry(this.capacity);
    }
    return pieceBuffer(this.mesh.geometry).array as Float32Array;
  }

  commit(count: number): void {
    const { geometry } = this.mesh;
    const buffer = pieceBuffer(geometry);
    buffer.clearUpdateRanges();
    buffer.addUpdateRange(0, count * DRAWN_FLOATS);
    buffer.needsUpdate = true;
    geometry.setDrawRange(0, count * QUAD.length);
    this.mesh.visible = count > 0;
  }

  show(page: AtlasPage, anchors: DataTexture): void {
    const { uniforms } = this.mesh.material;
    uniforms.atlas.value = page.texture;
    uniforms.atlasSize.value.set(page.width, page.height);
    uniforms.anchors.value = anchors;
  }

  dispose(): void {
    this.mesh.removeFromParent();
    this.mesh.geometry.dispose();
    this.mesh.material.dispose();
  }
}

// Of every label written: the whole texture goes at the next drawing.
const ALL_LABELS = -1;
// Labels written apart from each other in one frame beyond these go as the whole texture: one
// upload beats many.
const MAX_RANGES = 64;

export class LabelSprites {
  readonly root = new Group();
  private atlas: GlyphAtlas | null = null;
  private anchors: DataTexture | null = null;
  private batches: PageBatch[] = [];
  private labels: readonly PlacedLabel[] = [];
  // Each labelled object's labels: the first one's index and how many.
  private readonly labelsOf = new Map<Object3D, [first: number, count: number]>();
  private assembled = true;
  // The anchors' texture is sent whole at its next upload, whatever ranges are added.
  private sendingWhole = false;

  constructor(private readonly scene: Object3D) {
    this.root.name = LABELS_NAME;
    scene.add(this.root);
  }

  // The lines' pieces, drawn into the atlas where they are new.
  build(lines: LabelLine[]): LabelSprite {
    this.atlas ??= new GlyphAtlas();
    return buildLabelSprite(lines, this.atlas);
  }

  // The labels drawn from the next drawing on. None frees what the labels held.
  show(labels: readonly PlacedLabel[]): void {
    this.labels = labels;
    if (labels.length === 0) this.free();
    else this.assembled = false;
  }

  // Before each drawing, once the world matrices of what moved or changed are current: the
  // labels assembled when they changed, else the anchors of the labels of every object (all),
  // or of those under the objects given, written again.
  follow(all: boolean, under: readonly Object3D[]): void {
    if (this.labels.length === 0) return;
    if (!this.assembled) this.assemble();
    else if (all) this.writeAnchors(ALL_LABELS);
    else {
      for (const object of under) {
        object.traverse((node) => {
          const range = this.labelsOf.get(node);
          if (range) this.writeAnchors(...range);
        });
      }
    }
  }

  // The labels from `first` on (all of them for ALL_LABELS): each at its object's world point,
  // moved along the camera's right and up by its slot's offset in the shader; hidden with its
  // object or any of its parents.
  private writeAnchors(first: number, count = this.labels.length): void {
    const anchors = this.anchors!;
    const whole = first === ALL_LABELS;
    const from = whole ? 0 : first;
    const data = anchors.image.data as Float32Array;
    let last: Object3D | null = null;
    let across = 0;
    let upward = 0;
    for (let index = from; index < from + count; index++) {
      const { object, dx, dy } = this.labels[index];
      const e = object.matrixWorld.elements;
      if (object !== last) {
        last = object;
        const shown = this.isShown(object);
        across = shown ? WORLD_PER_PIXEL * Math.hypot(e[0], e[1], e[2]) : 0;
        upward = shown ? WORLD_PER_PIXEL * Math.hypot(e[4], e[5], e[6]) : 0;
      }
      const at = index * ANCHOR_FLOATS;
      data[at] = e[12];
      data[at + 1] = e[13];
      data[at + 2] = e[14];
      data[at + 4] = across;
      data[at + 5] = upward;
      data[at + 6] = dx;
      data[at + 7] = dy;
    }
    if (whole || (!this.sendingWhole && anchors.updateRanges.length >= MAX_RANGES)) {
      anchors.clearUpdateRanges();
      this.sendingWhole = true;
    } else if (!this.sendingWhole) anchors.addUpdateRange(from * ANCHOR_FLOATS, count * ANCHOR_FLOATS);
    anchors.needsUpdate = true;
  }

  dispose(): void {
    this.free();
    this.root.removeFromParent();
  }

  private isShown(object: Object3D): boolean {
    for (let node: Object3D | null = object; node; node = node.parent) {
      if (!node.visible) return false;
      if (node === this.scene) return true;
    }
    return false;
  }

  // Every label's pieces into the batch of their page, in label order, and every anchor written.
  private assemble(): void {
    this.assembled = true;
    const { labels } = this;
    if (!this.anchors || anchorCapacity(this.anchors) < labels.length) {
      this.anchors?.dispose();
      this.anchors = anchorTexture(labels.length);
      this.anchors.onUpdate = () => (this.sendingWhole = false);
    }
    const pages = this.atlas?.pages ?? [];
    while (this.batches.length < pages.length) this.batches.push(new PageBatch(this.root, this.anchors));
    const counts = this.batches.map(() => 0);
    for (const { sprite } of labels) for (let k = 0; k < sprite.count; k++) counts[sprite.pieces[k * PIECE_FLOATS]] += 1;
    const arrays = this.batches.map((batch, page) => batch.reserve(counts[page]));
    const filled = this.batches.map(() => 0);
    this.labelsOf.clear();
    labels.forEach(({ sprite: { pieces, count }, object }, index) => {
      const range = this.labelsOf.get(object);
      if (range) range[1] += 1;
      else this.labelsOf.set(object, [index, 1]);
      for (let k = 0; k < count; k++) {
        const from = k * PIECE_FLOATS;
        const page = pieces[from];
        const array = arrays[page];
        const first = filled[page]++ * DRAWN_FLOATS;
        for (let at = first; at < first + DRAWN_FLOATS; at += CORNER_FLOATS) {
          array[at] = index;
          for (let f = 1; f < PIECE_FLOATS; f++) array[at + f] = pieces[from + f];
        }
      }
    });
    this.batches.forEach((batch, page) => {
      batch.commit(counts[page]);
      batch.show(pages[page], this.anchors!);
    });
    this.writeAnchors(ALL_LABELS);
  }

  private free(): void {
    for (const batch of this.batches) batch.dispose();
    this.batches = [];
    this.anchors?.dispose();
    this.anchors = null;
    this.atlas?.dispose();
    this.atlas = null;
    this.labelsOf.clear();
    this.assembled = true;
  }
}
