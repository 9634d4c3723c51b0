import { BoxGeometry, Mesh, Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRTruss } from '../scene-model';
import {
  betweenPointsPositions,
  distributionLength,
  extentAlongTruss,
  fitsInSpan,
  fullLengthPositions,
  orderAlongTruss
} from './truss-layout';

const xs = (points: number[][]) => points.map(([x]) => x);

describe('truss layout', () => {
  it('spreads over the full length in n + 1 equal gaps at the chord offset', () => {
    expect(fullLengthPositions(10, 4, { y: 0.1, z: -0.2 })).toEqual([
      [-3, 0.1, -0.2],
      [-1, 0.1, -0.2],
      [1, 0.1, -0.2],
      [3, 0.1, -0.2]
    ]);
    expect(xs(fullLengthPositions(10, 3, { y: 0, z: 0 }))).toEqual([-2.5, 0, 2.5]);
    expect(fullLengthPositions(10, 0, { y: 0, z: 0 })).toEqual([]);
  });

  it.each([
    [4, -2, 3, [-2, 1, 4]],
    [4, -2, 1, [1]],
    [-4, 2, 3, [-4, -1, 2]],
    [-4, 2, 1, [-1]],
    [1, 2, 0, []]
  ])('between %d and %d, %d objects land at %j', (a, b, n, expected) => {
    expect(xs(betweenPointsPositions(a, b, n, { y: 0, z: 0 }))).toEqual(expected);
  });

  it('fits extents whose sum reaches the span within a millionth', () => {
    expect(fitsInSpan(1.0, [0.5, 0.5])).toBe(true);
    expect(fitsInSpan(0.99, [0.5, 0.5])).toBe(false);
    expect(fitsInSpan(0, [])).toBe(true);
  });

  it('orders by truss-local x, ties in the given order, and measures extents in the truss frame', () => {
    const truss = new MVRTruss('T');
    truss.rotation.y = Math.PI / 2; // local x runs along world -z
    const [a, b, c] = [new Object3D(), new Object3D(), new Object3D()];
    a.position.z = -1;
    b.position.z = 2;
    c.position.set(5, 0, 2);
    expect(orderAlongTruss([b, c, a], truss)).toEqual([b, c, a]);

    const box = new Mesh(new BoxGeometry(0.2, 1, 0.5));
    expect(extentAlongTruss(box, truss)).toBeCloseTo(0.5, 6);
    expect(extentAlongTruss(new Object3D(), truss)).toBe(0);
  });

  it('takes the distribution length from the record, then the imported length, then 3 m', () => {
    const truss = new MVRTruss('T');
    truss.length = 8;
    truss.syncUserData();
    expect(distributionLength(truss)).toBe(8);
    const bare = new Object3D();
    expect(distributionLength(bare)).toBe(3);
    bare.userData.trussLength = 6;
    expect(distributionLength(bare)).toBe(6);
  });
});
