import { Euler, Matrix4, Quaternion, Scene, Vector3 } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { MVRFixture, MVRLayer, MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { RiggingManager } from './rigging-manager';

afterEach(() => vi.unstubAllGlobals());

function rig() {
  const scene = new Scene();
  const layer = new MVRLayer('Rig');
  const truss = new MVRTruss('Front Truss');
  truss.length = 10;
  truss.position.set(0, 6, 0);
  const fixture = new MVRFixture('Spot');
  fixture.position.set(2, 5.5, 0.2);
  fixture.rotation.set(0.3, 0, 0);
  layer.add(truss, fixture);
  scene.add(layer);
  return { scene, layer, truss, fixture, rigging: new RiggingManager(scene) };
}

const world = (object: { getWorldPosition(v: Vector3): Vector3 }) => object.getWorldPosition(new Vector3()).toArray();

function expectClose(actual: number[], expected: number[]) {
  actual.forEach((value, i) => expect(value).toBeCloseTo(expected[i], 6));
}

describe('rigging manager', () => {
  it('attaches in place and then carries the object with its truss, orientation included', () => {
    const { truss, fixture, rigging } = rig();
    rigging.attach(fixture, truss);
    expectClose(world(fixture), [2, 5.5, 0.2]);
    expectClose(fixture.rigging!.localPosition, [2, -0.5, 0.2]);
    expect(rigging.getRiggedFixtures(truss.uuid)).toEqual([fixture]);

    truss.position.set(1, 7, 0);
    truss.rotation.set(0, Math.PI / 2, 0);
    rigging.syncFromTransformedObjects([truss]);
    expectClose(world(fixture), [1.2, 6.5, -2]);
    const turned = truss.quaternion.clone().multiply(new Quaternion().setFromEuler(new Euler(0.3, 0, 0)));
    expect(fixture.quaternion.angleTo(turned)).toBeCloseTo(0, 6);
  });

  it('slides a moved object along its truss only, clamped to the truss ends, keeping its rotation', () => {
    const { truss, fixture, rigging } = rig();
    rigging.attach(fixture, truss);
    fixture.position.set(8, 1, 3);
    fixture.rotation.set(0, 1, 0);
    expect(rigging.slideFromWorld(fixture)).toBe(true);
    expectClose(fixture.rigging!.localPosition, [5, -0.5, 0.2]);
    expectClose(world(fixture), [5, 5.5, 0.2]);
    expectClose(fixture.rotation.toArray().slice(0, 3) as number[], [0.3, 0, 0]);
    expect(rigging.slideFromWorld(new MVRFixture('loose'))).toBe(false);
  });

  it.each([
    ['an unmoved layer', () => {}],
    ['a turned and moved layer', (layer: MVRLayer) => (layer.position.set(3, -1, 2), layer.rotation.set(0.2, 1.1, -0.4))],
    ['a scaled layer', (layer: MVRLayer) => (layer.scale.setScalar(2), layer.rotation.set(0, 0.5, 0))]
  ])('places the object at its truss frame times its own place, in %s', (_case, move) => {
    const { layer, truss, fixture, rigging } = rig();
    truss.rotation.set(0, 0.7, 0.1);
    move(layer);
    rigging.attach(fixture, truss, [1.5, -0.5, 0.2], [0.3, 0.2, 0]);
    truss.updateWorldMatrix(true, false);
    const own = new Quaternion().setFromEuler(new Euler(0.3, 0.2, 0));
    const expected = truss.matrixWorld.clone().multiply(new Matrix4().compose(new Vector3(1.5, -0.5, 0.2), own, new Vector3(1, 1, 1)));
    const [at, turn] = [new Vector3(), new Quaternion()];
    expected.decompose(at, turn, new Vector3());
    fixture.updateWorldMatrix(true, false);
    const [placedAt, placedTurn] = [new Vector3(), new Quaternion()];
    fixture.matrixWorld.decompose(placedAt, placedTurn, new Vector3());
    expectClose(placedAt.toArray(), at.toArray());
    expect(placedTurn.angleTo(turn)).toBeCloseTo(0, 6);
  });

  it('takes a given local place, and a truss outside the scene leaves the object alone', () => {
    const { scene, truss, fixture, rigging } = rig();
    rigging.attach(fixture, truss, [-1, 0, 0], [0, 0, 0]);
    expectClose(world(fixture), [-1, 6, 0]);
    truss.removeFromParent();
    fixture.position.set(3, 3, 3);
    rigging.rebuildIndex();
    expect(rigging.slideFromWorld(fixture)).toBe(false);
    expectClose(world(fixture), [3, 3, 3]);
    expect(fixture.rigging?.trussUuid).toBe(truss.uuid);
    scene.add(truss);
    rigging.syncFromTruss(truss);
    expectClose(world(fixture), [-1, 6, 0]);
  });

  it('detaches: the record and the index entry go, the object stays', () => {
    const { truss, fixture, rigging } = rig();
    rigging.attach(fixture, truss);
    rigging.detach(fixture);
    expect('rigging' in fixture && fixture.rigging !== undefined).toBe(false);
    expect(rigging.getRiggedFixtures(truss.uuid)).toEqual([]);
    truss.position.x = 4;
    rigging.syncFromTruss(truss);
    expectClose(world(fixture), [2, 5.5, 0.2]);
  });

  it('a removed layer detaches what hangs inside it; objects elsewhere on its trusses keep their records', () => {
    const { scene, layer, truss, fixture, rigging } = rig();
    const elsewhere = new MVRFixture('Elsewhere');
    const other = new MVRLayer('Other');
    other.add(elsewhere);
    scene.add(other);
    rigging.attach(fixture, truss);
    rigging.attach(elsewhere, truss);
    rigging.handleObjectRemoved(layer);
    expect(fixture.rigging).toBeUndefined();
    expect(elsewhere.rigging?.trussUuid).toBe(truss.uuid);

    rigging.handleObjectRemoved(truss);
    expect(elsewhere.rigging).toBeUndefined();
  });

  it('rebuilds the index from saved records and re-places the objects', () => {
    const { truss, fixture, rigging } = rig();
    fixture.rigging = { trussUuid: truss.uuid, localPosition: [1, 0, 0], localRotation: [0, 0, 0] };
    rigging.rebuildIndex();
    expect(rigging.getRiggedFixtures(truss.uuid)).toEqual([fixture]);
    expectClose(world(fixture), [1, 6, 0]);
  });

  it('rebuilds the index of many trusses in two walks of the scene, each object on its own truss', () => {
    const scene = new Scene();
    const layer = new MVRLayer('Rig');
    scene.add(layer);
    const trusses = Array.from({ length: 30 }, (_, k) => {
      const truss = new MVRTruss(`Truss ${k}`);
      truss.position.set(0, 6, k);
      layer.add(truss);
      return truss;
    });
    const fixtures = trusses.flatMap((truss, k) =>
      [0, 1].map((slot) => {
        const fixture = new MVRFixture(`Spot ${k}.${slot}`);
        fixture.rigging = { trussUuid: truss.uuid, localPosition: [slot, -0.5, 0], localRotation: [0, 0, 0] };
        layer.add(fixture);
        return fixture;
      })
    );
    const stray = new MVRFixture('Stray');
    stray.rigging = { trussUuid: 'no-such-truss', localPosition: [0, 0, 0], localRotation: [0, 0, 0] };
    stray.position.set(4, 1, 2);
    layer.add(stray);
    const walks = vi.spyOn(scene, 'traverse');
    const searches = vi.spyOn(scene, 'getObjectByProperty');
    const rigging = new RiggingManager(scene);
    rigging.rebuildIndex();
    expect([walks.mock.calls.length, searches.mock.calls.length]).toEqual([2, 0]);
    fixtures.forEach((fixture, n) => expectClose(world(fixture), [n % 2, 5.5, Math.floor(n / 2)]));
    expect(rigging.getRiggedFixtures(trusses[3].uuid)).toEqual(fixtures.slice(6, 8));
    expectClose(world(stray), [4, 1, 2]);
  });

  it('an attached object stands at its truss position', () => {
    const { truss, fixture, rigging } = rig();
    truss.mvrPosition = 'pos-truss';
    fixture.mvrPosition = 'pos-own';
    expect(rigging.getInheritedPositionUuid(fixture)).toBe('pos-own');
    rigging.attach(fixture, truss);
    expect(rigging.getInheritedPositionUuid(fixture)).toBe('pos-truss');
    truss.removeFromParent();
    expect(rigging.getInheritedPositionUuid(fixture)).toBeUndefined();
  });
});

describe('rigging through the gizmo', () => {
  it('a gizmo move of the truss carries its fixture; a move of the fixture slides it', () => {
    const dom = installFakeDom();
    const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
    const { layer, truss, fixture } = rig();
    manager.add(layer);
    manager.riggingManager.attach(fixture, truss);
    truss.position.z = 2;
    manager.handleTransformChange([truss]);
    expectClose(world(fixture), [2, 5.5, 2.2]);
    fixture.position.set(-9, 0, 0);
    manager.handleTransformChange([fixture]);
    expectClose(world(fixture), [-5, 5.5, 2.2]);
    expect(manager.getEffectivePositionUuid(fixture)).toBe(truss.mvrPosition);
    manager.dispose();
  });
});
