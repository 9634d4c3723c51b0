import { describe, expect, it } from 'vitest';
import { composeMvrMatrices, isIdentityTransform, readMvrMatrix, sceneTransform } from './matrix';

const IDENTITY = '{1,0,0}{0,1,0}{0,0,1}{0,0,0}';
const s = Math.SQRT1_2;

const closeTo = (actual: number[], expected: number[]) =>
  expected.forEach((value, i) => expect(actual[i]).toBeCloseTo(value, 9));

describe('MVR matrices', () => {
  it.each([
    ['a translation in millimetres, Z up', '{1,0,0}{0,1,0}{0,0,1}{1000,2000,3000}', [1, 3, -2], [0, 0, 0], [1, 1, 1]],
    ['45° about the MVR Z axis', `{${s},${s},0}{${-s},${s},0}{0,0,1}{0,0,0}`, [0, 0, 0], [0, Math.PI / 4, 0], [1, 1, 1]],
    ['a uniform scale with four numbers per group', '{2,0,0,0}{0,2,0,0}{0,0,2,0}{0,0,0,1}', [0, 0, 0], [0, 0, 0], [2, 2, 2]],
    ['missing entries taking the identity', '{1}{,1}{0,0}{5000}', [5, 0, 0], [0, 0, 0], [1, 1, 1]],
    ['a zero column', '{}{,}{0,0}{5000}', [0, 0, 0], [0, 0, 0], [1, 1, 1]],
    ['only three brace groups', '{1,0,0}{0,1,0}{0,0,1}', [0, 0, 0], [0, 0, 0], [1, 1, 1]],
    ['an entry that is not a number', '{1,0,0}{0,x,0}{0,0,1}{1000,0,0}', [0, 0, 0], [0, 0, 0], [1, 1, 1]]
  ])('reads %s', (_, text, position, rotation, scale) => {
    const transform = sceneTransform(text);
    closeTo(transform.position, position);
    closeTo(transform.rotation, rotation);
    closeTo(transform.scale, scale);
    expect(transform.position.concat(transform.rotation, transform.scale).every(Number.isFinite)).toBe(true);
  });

  it('gives the scene matrix only for a text that reads, and flags unusable ones', () => {
    expect(sceneTransform('{1,0,0}{0,1,0}{0,0,1}{1000,2000,3000}').matrix).toEqual([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 3, -2, 1]);
    expect(sceneTransform('{1,0,0}').matrix).toBeUndefined();
    expect(sceneTransform('{1,0,0}{0,1,0}{0,0,1}{NaN,0,0}')).toMatchObject({ unusable: true });
    expect(sceneTransform('{1,0,0}{0,1,0}{0,0,1}{Infinity,0,0}')).toMatchObject({ unusable: true });
    expect(readMvrMatrix('{1,0,0}{0,1,0}{0,0,1}').kind).toBe('unreadable');
    expect(sceneTransform('{0,0,0}{0,1,0}{0,0,1}{0,0,0}')).toMatchObject({ unusable: true });
    expect(sceneTransform(IDENTITY)).toMatchObject({ unusable: false });
  });

  it.each([
    [IDENTITY, true],
    ['{1,0,0}{0,1,0}{0,0,1}{0.0005,0,0}', true],
    ['{1,0,0}{0,1,0}{0,0,1}{1,0,0}', false],
    ['{1,0,0}{0,1,0}{0,0,1.00001}{0,0,0}', false],
    ['no matrix', true]
  ])('counts %s as the identity: %s', (text, identity) => {
    expect(isIdentityTransform(sceneTransform(text))).toBe(identity);
  });

  it('composes a group with its child as MVR text in three-number groups', () => {
    expect(composeMvrMatrices('{1,0,0}{0,1,0}{0,0,1}{1000,0,0}', '{1,0,0}{0,1,0}{0,0,1}{0,500,0}')).toBe(
      '{1,0,0}{0,1,0}{0,0,1}{1000,500,0}'
    );
    expect(composeMvrMatrices('{0,1,0}{-1,0,0}{0,0,1}{0,0,0}', '{1,0,0}{0,1,0}{0,0,1}{0.1,1e25,0}')).toBe(
      '{0,1,0}{-1,0,0}{0,0,1}{-1e+25,0.1,0}'
    );
    expect(composeMvrMatrices('{1,0,0}', '{1,0,0}{0,1,0}{0,0,1}{7,0,0}')).toBe('{1,0,0}{0,1,0}{0,0,1}{7,0,0}');
    expect(composeMvrMatrices(IDENTITY, 'bad')).toBe('bad');
  });
});
