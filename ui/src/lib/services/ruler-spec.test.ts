import { Group } from 'three';
import { describe, expect, it } from 'vitest';
import { isValidRulerSpec, rebuildRulerGeometry, rulerSpecFromRecord } from './ruler-spec';

describe('ruler spec', () => {
  it.each([
    [undefined, { distance: 5, majorTickSpacing: 1, minorTickSpacing: 0, axis: 'y', origin: 'down' }],
    [{ startPoint: [0, 0, 0], endPoint: [0, 0, 3], labelOffset: -1.5 }, { distance: 3, axis: 'z', origin: 'center' }],
    [{ startPoint: [0, 0, 0], endPoint: [4, 0, 0], length: 8, tickSpacing: 2, minorTickSpacing: 0.5 }, { distance: 8, majorTickSpacing: 2, minorTickSpacing: 0.5, axis: 'x', origin: 'left' }]
  ])('reads %j', (record, expected) => {
    expect(rulerSpecFromRecord(record)).toMatchObject(expected);
  });

  it.each([
    [{ distance: 2, majorTickSpacing: 1, minorTickSpacing: 0 }, true],
    [{ distance: 2, majorTickSpacing: 1, minorTickSpacing: 1.5 }, false],
    [{ distance: 0, majorTickSpacing: 1, minorTickSpacing: 0 }, false]
  ])('%j valid: %s', (measures, valid) => {
    expect(isValidRulerSpec({ ...measures, axis: 'x', origin: 'left' })).toBe(valid);
  });

  it('rebuilds the drawing once and rewrites the record', () => {
    const ruler = new Group();
    ruler.userData.kalverin = { isRuler: true, keep: 1 };
    const spec = { distance: 4, majorTickSpacing: 1, minorTickSpacing: 0, axis: 'y', origin: 'center' };
    rebuildRulerGeometry(ruler, spec);
    rebuildRulerGeometry(ruler, spec);
    expect(ruler.children).toHaveLength(1);
    expect(ruler.userData.kalverin).toMatchObject({ keep: 1, plane: 'xy', startPoint: [0, -2, 0], endPoint: [0, 2, 0], length: 4, labelOffset: -2 });
    expect(rulerSpecFromRecord(ruler.userData.kalverin)).toEqual(spec);
  });
});
