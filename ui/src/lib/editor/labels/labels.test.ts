import {
  Group,
  PerspectiveCamera,
  type Camera,
  Scene,
  Vector3,
  type BufferGeometry,
  type InterleavedBufferAttribute,
  type Mesh,
  type Object3D
} from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LabelManager } from '../managers/label-manager';
import { MVRFixture, MVRTruss } from '../scene-model';
import type { LabelConfig, LabelSlot } from '../show-document/records/labels';
import { CELL_HEIGHT, LINE_HEIGHT, PAD_X, PAD_Y } from './glyph-atlas';
import { normalizeLabelSlot } from './label-config';
import { textPieces } from './label-layout';
import { labelLines } from './label-lines';
import type { LabelMaterial } from './label-shader';
import { LABELS_NAME } from './label-sprite';

// A 2D canvas that measures 20 px per character, takes only six-digit and rgba() colours, and
// notes the text drawn at each point.
class FakeCanvas {
  width = 0;
  height = 0;
  readonly texts = new Map<string, string>();
  private readonly context = {
    font: '',
    textAlign: '',
    textBaseline: '',
    style: '#000000',
    get fillStyle() {
      return this.style;
    },
    set fillStyle(value: string) {
      if (/^#[0-9a-f]{6}$/i.test(value) || value.startsWith('rgba(')) this.style = value;
    },
    measureText: (text: string) => ({ width: [...text].length * 20 }),
    fillText: (text: string, x: number, y: number) => this.texts.set(`${x},${y}`, text),
    drawImage: (source: FakeCanvas) => source.texts.forEach((text, at) => this.texts.set(at, text))
  };

  getContext() {
    return this.context;
  }
}

let canvases: FakeCanvas[];

beforeEach(() => {
  canvases = [];
  vi.stubGlobal('document', {
    createElement: () => {
      const canvas = new FakeCanvas();
      canvases.push(canvas);
      return canvas;
    }
  });
});
afterEach(() => vi.unstubAllGlobals());

const slot = (position: LabelSlot['position'], ...columns: [string, string][]): LabelSlot => ({
  position,
  columns: columns.map(([id, color]) => ({ id, color }))
});

function labelled(config: Partial<LabelConfig>) {
  const scene = new Scene();
  const manager = new LabelManager({ scene });
  manager.setConfig({ enabled: true, slots: [], ...config });
  const camera = new PerspectiveCamera();
  camera.position.set(0, 0, 10);
  camera.lookAt(0, 0, 0);
  // What a drawing of the scene does first, with the world matrices current: the labels follow
  // what moved or changed (nothing, when not told).
  const draw = (...changed: Object3D[]) => {
    scene.updateMatrixWorld(true);
    camera.updateMatrixWorld();
    manager.follow(false, changed);
  };
  return { scene, manager, camera, draw };
}

const pageMeshes = (scene: Object3D) => (scene.getObjectByName(LABELS_NAME)?.children ?? []) as Mesh<BufferGeometry, LabelMaterial>[];
// The pieces a page mesh draws: two triangles over four corners each.
const piecesDrawn = (mesh: Mesh<BufferGeometry, LabelMaterial>) => mesh.geometry.drawRange.count / 6;

interface DrawnLine {
  text: string;
  colour: number[];
  // Where the line's middle is drawn, in pixels from the label's middle (y up).
  y: number;
  left: number;
  right: number;
}

// What the meshes draw, label by label: each line's text (read back from the atlas page at
// each piece's cell), colour and place.
function drawnLabels(scene: Object3D): DrawnLine[][] {
  const labels: DrawnLine[][] = [];
  for (const mesh of pageMeshes(scene)) {
    if (!mesh.visible) continue;
    const data = (mesh.geometry.getAttribute('pieceLabel') as InterleavedBufferAttribute).data.array;
    const page = mesh.material.uniforms.atlas.value!.image as FakeCanvas;
    for (let i = 0; i < piecesDrawn(mesh); i++) {
      const corners = [0, 1, 2, 3].map((corner) => [...data.slice((i * 4 + corner) * 11, (i * 4 + corner) * 11 + 11)]);
      expect(corners.slice(1), 'each corner of a piece carries the piece').toEqual([corners[0], corners[0], corners[0]]);
      const [label, x, y, w, h, cellX, cellY, ...colour] = corners[0];
      const text = page.texts.get(`${cellX + PAD_X},${cellY + PAD_Y + LINE_HEIGHT / 2}`) ?? '?';
      const lines = (labels[label] ??= []);
      const middle = y + h / 2;
      const line = lines.find((candidate) => candidate.y === middle);
      const [left, right] = [x + PAD_X, x + PAD_X + [...text].length * 20];
      if (!line) lines.push({ text, colour, y: middle, left, right });
      else Object.assign(line, { text: line.text + text, right: Math.max(line.right, right) });
      expect([w, h]).toEqual([[...text].length * 20 + 2 * PAD_X, CELL_HEIGHT]);
    }
  }
  return labels.map((lines) => lines.sort((a, b) => b.y - a.y));
}

const anchorTexture = (scene: Object3D) => pageMeshes(scene)[0].material.uniforms.anchors.value;

// Per label of the first `count`: its object's world point, its world units per pixel across
// and up (0 while hidden), and its offset along the camera's right and up.
function anchors(scene: Object3D, count: number): { point: Vector3; across: number; up: number; offset: [number, number] }[] {
  const data = anchorTexture(scene).image.data as Float32Array;
  return Array.from({ length: count }, (_, i) => ({
    point: new Vector3().fromArray(data, i * 8),
    across: data[i * 8 + 4],
    up: data[i * 8 + 5],
    offset: [data[i * 8 + 6], data[i * 8 + 7]]
  }));
}

// Where the label's middle is drawn in world space for the camera, as the shader places it: its
// point moved by its offset in the camera's frame.
function drawnPoint(scene: Object3D, index: number, camera: Camera): Vector3 {
  const { point, offset } = anchors(scene, index + 1)[index];
  const seen = point.clone().applyMatrix4(camera.matrixWorldInverse);
  seen.x += offset[0];
  seen.y += offset[1];
  return seen.applyMatrix4(camera.matrixWorld);
}

const WHITE = [1, 1, 1, 1];
const YELLOW = [1, 0.8, 0, 1];

describe('3D labels', () => {
  it('a fixture gets one label of two lines, yellow ID over white name; a truss shows only its name', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['fixtureID', '#ffcc00'], ['mvrName', '#ffffff'])] });
    const fixture = new MVRFixture('Spot 1');
    fixture.setFixtureID('101', 101);
    const truss = new MVRTruss('LX1');
    scene.add(fixture, truss);
    manager.updateFixtures([fixture, truss]);
    draw();
    expect(manager.labelsOf(fixture)).toEqual([
      [
        { text: '101', color: '#ffcc00' },
        { text: 'Spot 1', color: '#ffffff' }
      ]
    ]);
    // Each line centred, one line height (62 px) apart; 0.2 world units per line height.
    const near = (values: number[]) => values.map((value) => Math.round(value * 1000) / 1000);
    expect(drawnLabels(scene).map((lines) => lines.map(({ text, colour, y, left, right }) => [text, near(colour), y, left, right]))).toEqual([
      [
        ['101', YELLOW, 31, -30, 30],
        ['Spot 1', WHITE, -31, -60, 60]
      ],
      [['LX1', WHITE, 0, -30, 30]]
    ]);
    const perPixel = Math.fround(0.2 / 62);
    expect(anchors(scene, 2).map(({ across, up }) => [across, up])).toEqual([
      [perPixel, perPixel],
      [perPixel, perPixel]
    ]);
    expect(pageMeshes(scene).map((mesh) => [mesh.material.depthTest, mesh.material.transparent])).toEqual([[false, true]]);
  });

  it('skips empty fields and unknown ids; a slot without lines gets no label', () => {
    const fixture = new MVRFixture('Wash');
    expect(labelLines(fixture, slot('top', ['function', '#fff'], ['nope', '#fff'], ['fixtureID', '#fff']))).toEqual([]);
    fixture.addresses = [{ break: 0, universe: 2, address: 7 }];
    fixture.fixturePhysical = { weight: 12.5, power: null, powerFactor: null, legHeight: null, connectors: [] } as never;
    expect(labelLines(fixture, slot('left', ['patch', '#0f0'], ['gdtfWeight', '#fff'], ['gdtfPower', '#fff']))).toEqual([
      { text: '2.007', color: '#0f0' },
      { text: '12.5 kg', color: '#fff' }
    ]);
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['function', '#fff'])] });
    scene.add(fixture);
    manager.updateFixtures([fixture]);
    draw();
    expect([manager.labelsOf(fixture), pageMeshes(scene)]).toEqual([[], []]);
  });

  it('a colour a canvas does not take leaves the line in the colour before it, black at first', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['mvrName', 'nope'], ['fixtureID', '#00ff00'], ['uuid', 'bad'])] });
    const fixture = new MVRFixture('A');
    fixture.setFixtureID('7', 7);
    scene.add(fixture);
    manager.updateFixtures([fixture]);
    draw();
    expect(drawnLabels(scene)[0].map(({ colour }) => colour)).toEqual([
      [0, 0, 0, 1],
      [0, 1, 0, 1],
      [0, 1, 0, 1]
    ]);
  });

  it('a disabled setup removes every label and adds none', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['mvrName', '#ffffff'])] });
    const fixture = new MVRFixture('A');
    scene.add(fixture);
    manager.updateFixtures([fixture]);
    manager.setVisible(false);
    manager.updateFixtures([fixture]);
    draw();
    expect([manager.labelsOf(fixture), drawnLabels(scene)]).toEqual([[], []]);
  });

  it('the right label stays on the right of its object on screen when the camera orbits half a turn', () => {
    const { scene, manager, camera, draw } = labelled({ slots: [slot('right', ['mvrName', '#ffffff'])] });
    const fixture = new MVRFixture('A');
    fixture.position.set(1, 2, 0);
    fixture.rotation.y = 0.7;
    scene.add(fixture);
    manager.updateFixtures([fixture]);
    const screenOffset = () => {
      draw();
      const label = drawnPoint(scene, 0, camera).project(camera);
      const centre = fixture.getWorldPosition(new Vector3()).project(camera);
      return [label.x - centre.x, label.y - centre.y];
    };
    expect(screenOffset()[0]).toBeGreaterThan(0);
    const texture = anchorTexture(scene);
    const written = texture.version;
    camera.position.set(0, 0, -10);
    camera.lookAt(0, 0, 0);
    const [dx, dy] = screenOffset();
    expect(dx).toBeGreaterThan(0);
    expect(Math.abs(dy)).toBeLessThan(1e-6);
    expect(drawnPoint(scene, 0, camera).distanceTo(new Vector3(0.4, 2, 0))).toBeLessThan(1e-6);
    expect(texture.version, 'a camera move writes nothing').toBe(written);
  });

  it('a moved object’s labels alone are written again, and only once told; a texture not yet sent goes whole', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['mvrName', '#ffffff']), slot('bottom', ['mvrName', '#ffffff'])] });
    const fixtures = ['A', 'B', 'C'].map((name, i) => {
      const fixture = new MVRFixture(name);
      fixture.position.x = i;
      return fixture;
    });
    scene.add(...fixtures);
    manager.updateFixtures(fixtures);
    draw();
    const xs = () => anchors(scene, 6).map(({ point }) => point.x);
    const texture = anchorTexture(scene);
    expect(xs()).toEqual([0, 0, 1, 1, 2, 2]);
    // Not sent yet: it goes whole, whatever is written meanwhile.
    draw(fixtures[0]);
    expect(texture.updateRanges).toEqual([]);
    // Sent, as the renderer does at the next drawing.
    texture.onUpdate!(texture);
    fixtures[1].position.x = 5;
    const written = texture.version;
    draw();
    expect([xs(), texture.version]).toEqual([[0, 0, 1, 1, 2, 2], written]);
    draw(fixtures[1]);
    expect([xs(), texture.version, texture.updateRanges]).toEqual([[0, 0, 5, 5, 2, 2], written + 1, [{ start: 16, count: 16 }]]);
  });

  it('one mesh draws every label, each character drawn into the atlas once', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['mvrName', '#ffffff'])] });
    const fixtures = Array.from({ length: 40 }, (_, i) => new MVRFixture(`Spot ${i + 1}`));
    scene.add(...fixtures);
    manager.updateFixtures(fixtures);
    draw();
    const meshes = pageMeshes(scene).filter((mesh) => mesh.visible);
    const characters = fixtures.reduce((sum, fixture) => sum + fixture.name.length, 0);
    const page = meshes[0].material.uniforms.atlas.value!.image as FakeCanvas;
    expect([meshes.length, piecesDrawn(meshes[0]), page.texts.size]).toEqual([1, characters, new Set(fixtures.map(({ name }) => name).join('')).size]);
    expect(drawnLabels(scene).map((lines) => lines[0].text)).toEqual(fixtures.map(({ name }) => name));
  });

  it('an atlas page that fills grows and keeps the characters drawn so far', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['mvrName', '#ffffff'])] });
    // 400 characters of their own: more than the rows of a new page hold.
    const fixtures = Array.from({ length: 100 }, (_, i) => new MVRFixture(Array.from({ length: 4 }, (_, k) => String.fromCodePoint(0x4e00 + 4 * i + k)).join('')));
    scene.add(...fixtures);
    manager.updateFixtures(fixtures);
    draw();
    const [mesh] = pageMeshes(scene);
    expect(mesh.material.uniforms.atlasSize.value.y).toBeGreaterThan(256);
    expect(drawnLabels(scene).map((lines) => lines[0].text)).toEqual(fixtures.map(({ name }) => name));
  });

  it('builds again only the labels whose lines or place changed, under a new setup too', () => {
    const { scene, manager } = labelled({ slots: [slot('top', ['mvrName', '#ffffff'])] });
    const fixtures = ['A', 'B', 'C'].map((name) => new MVRFixture(name));
    scene.add(...fixtures);
    manager.updateFixtures(fixtures);
    const [[a], [b]] = fixtures.map((fixture) => manager.labelsOf(fixture));
    fixtures[1].name = 'B2';
    manager.updateFixtures(fixtures.slice(0, 2));
    expect([manager.labelsOf(fixtures[0])[0] === a, manager.labelsOf(fixtures[1])[0] === b, manager.labelsOf(fixtures[1])[0]]).toEqual([
      true,
      false,
      [{ text: 'B2', color: '#ffffff' }]
    ]);
    expect(fixtures.map((fixture) => manager.labelsOf(fixture).length)).toEqual([1, 1, 0]);
    // A second field below: the name on top stays as it was built; the same name below is a label of its own.
    const top = manager.labelsOf(fixtures[0])[0];
    manager.setConfig({ enabled: true, slots: [slot('top', ['mvrName', '#ffffff']), slot('bottom', ['mvrName', '#ffffff'])] });
    manager.updateFixtures(fixtures.slice(0, 2));
    const [first, second] = manager.labelsOf(fixtures[0]);
    expect([first === top, second === top, second, fixtures.map((fixture) => manager.labelsOf(fixture).length)]).toEqual([
      true,
      false,
      [{ text: 'A', color: '#ffffff' }],
      [2, 2, 0]
    ]);
  });

  it('a hidden object or layer hides its labels, and a removed object shows none', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['mvrName', '#ffffff'])] });
    const layer = new Group();
    const [a, b, c] = ['A', 'B', 'C'].map((name) => new MVRFixture(name));
    layer.add(a, b);
    scene.add(layer, c);
    manager.updateFixtures([a, b, c]);
    const shown = (...changed: Object3D[]) => {
      draw(...changed);
      return anchors(scene, 3).map(({ across, up }) => across > 0 && up > 0);
    };
    expect(shown()).toEqual([true, true, true]);
    layer.visible = false;
    expect(shown(layer)).toEqual([false, false, true]);
    layer.visible = true;
    b.visible = false;
    c.removeFromParent();
    expect(shown(layer, c)).toEqual([true, false, false]);
  });

  it('switching labels off frees their meshes, textures and canvases; on again draws the same', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['fixtureID', '#ffcc00']), slot('bottom', ['mvrName', '#ffffff'])] });
    const fixtures = [1, 2].map((n) => {
      const fixture = new MVRFixture(`Spot ${n}`);
      fixture.setFixtureID(String(n), n);
      return fixture;
    });
    scene.add(...fixtures);
    manager.updateFixtures(fixtures);
    draw();
    const before = drawnLabels(scene);
    const root = scene.getObjectByName(LABELS_NAME)!;
    const held: { addEventListener(type: 'dispose', listener: () => void): void }[] = pageMeshes(scene).flatMap((mesh) => [
      mesh.geometry as BufferGeometry,
      mesh.material,
      mesh.material.uniforms.atlas.value!,
      mesh.material.uniforms.anchors.value
    ]);
    const freed = new Set<unknown>();
    for (const resource of held) resource.addEventListener('dispose', () => freed.add(resource));
    manager.setVisible(false);
    manager.updateFixtures(fixtures);
    expect([root.children.length, held.filter((resource) => !freed.has(resource))]).toEqual([0, []]);
    expect(canvases.filter((canvas) => canvas.width > 0 || canvas.height > 0)).toEqual([]);
    manager.setVisible(true);
    manager.updateFixtures(fixtures);
    draw();
    expect(drawnLabels(scene)).toEqual(before);
    manager.dispose();
    expect([scene.getObjectByName(LABELS_NAME), canvases.filter((canvas) => canvas.width > 0 || canvas.height > 0)]).toEqual([undefined, []]);
  });

  it('a copy of a labelled object has no label until a refresh gives it its own', () => {
    const { scene, manager, draw } = labelled({ slots: [slot('top', ['mvrName', '#ffffff'])] });
    const fixture = new MVRFixture('A');
    scene.add(fixture);
    manager.updateFixtures([fixture]);
    const copy = fixture.clone();
    scene.add(copy);
    draw();
    expect([manager.labelsOf(copy), drawnLabels(scene).length]).toEqual([[], 1]);
    manager.updateFixtures([fixture, copy]);
    draw();
    expect(drawnLabels(scene).map((lines) => lines[0].text)).toEqual(['A', 'A']);
  });

  it.each([
    ['Spot 1', ['S', 'p', 'o', 't', ' ', '1']],
    ['A\u030angstr\u00f6m', ['A\u030a', 'n', 'g', 's', 't', 'r', '\u00f6', 'm']],
    ['照明 12', ['照', '明', ' ', '1', '2']],
    ['مصباح 1', ['مصباح 1']],
    ['Spot \u202eA', ['Spot \u202eA']]
  ])('"%s" is drawn from the pieces %j', (text, pieces) => {
    expect(textPieces(text)).toEqual(pieces);
  });

  it('reads an older slot of one colour and column ids as coloured columns', () => {
    expect(normalizeLabelSlot({ position: 'left', color: '#ff0000', columnIds: ['mvrName', 'fixtureID'] } as never)).toEqual(
      slot('left', ['mvrName', '#ff0000'], ['fixtureID', '#ff0000'])
    );
    expect(normalizeLabelSlot({ position: 'top', columnIds: 'x' } as never)).toEqual(slot('top'));
    const manager = new LabelManager({ scene: new Scene() });
    manager.setConfig({ enabled: true, slots: [{ position: 'bottom', columnIds: ['uuid'] } as never] });
    expect(manager.getConfig().slots).toEqual([slot('bottom', ['uuid', '#ffffff'])]);
  });
});
