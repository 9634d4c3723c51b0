import { PerspectiveCamera, Scene, Vector3, type Sprite } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LabelManager } from '../managers/label-manager';
import { MVRFixture, MVRTruss } from '../scene-model';
import { normalizeLabelSlot } from './label-config';
import type { LabelConfig, LabelSlot } from '../show-document/records/labels';
import { labelLines } from './label-lines';
import { LABEL_SPRITE_NAME } from './label-sprite';

interface Drawn {
  text: string;
  color: string;
  y: number;
}

let drawn: Drawn[][];

// A 2D canvas that measures 20 px per character and records what each sprite drew.
beforeEach(() => {
  drawn = [];
  vi.stubGlobal('document', {
    createElement: () => {
      const lines: Drawn[] = [];
      drawn.push(lines);
      const context = {
        font: '',
        fillStyle: '',
        measureText: (text: string) => ({ width: text.length * 20 }),
        fillText(text: string, _x: number, y: number) {
          lines.push({ text, color: this.fillStyle, y });
        }
      };
      return { width: 0, height: 0, getContext: () => context };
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
  const manager = new LabelManager(scene);
  manager.setConfig({ enabled: true, slots: [], ...config });
  const camera = new PerspectiveCamera();
  camera.position.set(0, 0, 10);
  camera.lookAt(0, 0, 0);
  return { scene, manager, camera };
}

const sprites = (object: { children: { name: string }[] }) => object.children.filter((child) => child.name === LABEL_SPRITE_NAME) as Sprite[];

describe('3D labels', () => {
  it('a fixture gets one sprite of two lines, yellow ID then white name; a truss shows only its name', () => {
    const { scene, manager, camera } = labelled({ slots: [slot('top', ['fixtureID', '#ffcc00'], ['mvrName', '#ffffff'])] });
    const fixture = new MVRFixture('Spot 1');
    fixture.setFixtureID('101', 101);
    const truss = new MVRTruss('LX1');
    scene.add(fixture, truss);
    manager.updateFixtures([fixture, truss], camera);
    expect([sprites(fixture).length, sprites(truss).length]).toEqual([1, 1]);
    expect(drawn).toEqual([
      [
        { text: '101', color: '#ffcc00', y: 22 + 31 },
        { text: 'Spot 1', color: '#ffffff', y: 22 + 62 + 31 }
      ],
      [{ text: 'LX1', color: '#ffffff', y: 53 }]
    ]);
    // Two lines: 2 × 62 + 44 px high, 0.2 world units per line height.
    const [sprite] = sprites(fixture);
    expect(sprite.scale.y).toBeCloseTo(0.2 * (168 / 62));
    expect(sprite.scale.x).toBeCloseTo((sprite.scale.y * (120 + 44)) / 168);
    expect(sprite.material.depthTest).toBe(false);
  });

  it('skips empty fields and unknown ids; a slot without lines gets no sprite', () => {
    const fixture = new MVRFixture('Wash');
    expect(labelLines(fixture, slot('top', ['function', '#fff'], ['nope', '#fff'], ['fixtureID', '#fff']))).toEqual([]);
    fixture.addresses = [{ break: 0, universe: 2, address: 7 }];
    fixture.fixturePhysical = { weight: 12.5, power: null, powerFactor: null, legHeight: null, connectors: [] } as never;
    expect(labelLines(fixture, slot('left', ['patch', '#0f0'], ['gdtfWeight', '#fff'], ['gdtfPower', '#fff']))).toEqual([
      { text: '2.007', color: '#0f0' },
      { text: '12.5 kg', color: '#fff' }
    ]);
    const { scene, manager, camera } = labelled({ slots: [slot('top', ['function', '#fff'])] });
    scene.add(fixture);
    manager.updateFixtures([fixture], camera);
    expect(sprites(fixture)).toEqual([]);
  });

  it('a disabled setup removes every label and adds none', () => {
    const { scene, manager, camera } = labelled({ slots: [slot('top', ['mvrName', '#fff'])] });
    const fixture = new MVRFixture('A');
    scene.add(fixture);
    manager.updateFixtures([fixture], camera);
    manager.setVisible(false);
    manager.updateFixtures([fixture], camera);
    expect(sprites(fixture)).toEqual([]);
  });

  it('the right label stays on the right of its object on screen when the camera orbits half a turn', () => {
    const { scene, manager, camera } = labelled({ slots: [slot('right', ['mvrName', '#fff'])] });
    const fixture = new MVRFixture('A');
    fixture.position.set(1, 2, 0);
    fixture.rotation.y = 0.7;
    scene.add(fixture);
    manager.updateFixtures([fixture], camera);
    const screenOffset = () => {
      scene.updateMatrixWorld(true);
      camera.updateMatrixWorld();
      const label = sprites(fixture)[0].getWorldPosition(new Vector3()).project(camera);
      const centre = fixture.getWorldPosition(new Vector3()).project(camera);
      return [label.x - centre.x, label.y - centre.y];
    };
    expect(screenOffset()[0]).toBeGreaterThan(0);
    camera.position.set(0, 0, -10);
    camera.lookAt(0, 0, 0);
    manager.orientLabels(camera);
    const [dx, dy] = screenOffset();
    expect(dx).toBeGreaterThan(0);
    expect(Math.abs(dy)).toBeLessThan(1e-6);
    expect(sprites(fixture)[0].getWorldPosition(new Vector3()).distanceTo(new Vector3(0.4, 2, 0))).toBeLessThan(1e-6);
  });

  it('draws again only the labels whose lines changed, and all of them for a new setup', () => {
    const { scene, manager, camera } = labelled({ slots: [slot('top', ['mvrName', '#fff'])] });
    const fixtures = ['A', 'B', 'C'].map((name) => new MVRFixture(name));
    scene.add(...fixtures);
    manager.updateFixtures(fixtures, camera);
    const [a, b] = fixtures.map((fixture) => sprites(fixture)[0]);
    drawn = [];
    fixtures[1].name = 'B2';
    manager.updateFixtures(fixtures.slice(0, 2), camera);
    expect([drawn.map((lines) => lines.map(({ text }) => text)), sprites(fixtures[0])[0] === a, sprites(fixtures[1])[0] === b]).toEqual([
      [['B2']],
      true,
      false
    ]);
    expect(fixtures.map((fixture) => sprites(fixture).length)).toEqual([1, 1, 0]);
    manager.setConfig({ enabled: true, slots: [slot('bottom', ['mvrName', '#fff'])] });
    drawn = [];
    manager.updateFixtures(fixtures.slice(0, 2), camera);
    expect([drawn.length, fixtures.map((fixture) => sprites(fixture).length)]).toEqual([2, [1, 1, 0]]);
  });

  it('copies of labelled objects lose their copied sprites at the next refresh; dispose finds any left', () => {
    const { scene, manager, camera } = labelled({ slots: [slot('top', ['mvrName', '#fff'])] });
    const fixture = new MVRFixture('A');
    scene.add(fixture);
    manager.updateFixtures([fixture], camera);
    const copy = fixture.clone();
    const stray = copy.clone();
    scene.add(copy, stray);
    expect(sprites(copy)).toHaveLength(1);
    manager.updateFixtures([fixture, copy], camera);
    expect([sprites(fixture).length, sprites(copy).length, sprites(stray).length]).toEqual([1, 1, 1]);
    manager.dispose();
    expect([sprites(fixture).length, sprites(copy).length, sprites(stray).length]).toEqual([0, 0, 0]);
  });

  it('reads an older slot of one colour and column ids as coloured columns', () => {
    expect(normalizeLabelSlot({ position: 'left', color: '#ff0000', columnIds: ['mvrName', 'fixtureID'] } as never)).toEqual(
      slot('left', ['mvrName', '#ff0000'], ['fixtureID', '#ff0000'])
    );
    expect(normalizeLabelSlot({ position: 'top', columnIds: 'x' } as never)).toEqual(slot('top'));
    const manager = new LabelManager(new Scene());
    manager.setConfig({ enabled: true, slots: [{ position: 'bottom', columnIds: ['uuid'] } as never] });
    expect(manager.getConfig().slots).toEqual([slot('bottom', ['uuid', '#ffffff'])]);
  });
});
