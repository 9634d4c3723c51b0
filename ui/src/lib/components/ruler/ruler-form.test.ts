import { describe, expect, it } from 'vitest';
import { isRulerFormValid, minorTooLarge, originForAxis, rulerSpecOfForm, type RulerFormValues } from './ruler-form';

const form = (fields: Partial<RulerFormValues> = {}): RulerFormValues => ({
  distance: 5,
  major: 1,
  minor: 0.1,
  axis: 'x',
  origin: 'left',
  ...fields
});

describe('ruler form', () => {
  it.each([
    [form(), true, false],
    [form({ distance: null }), false, false],
    [form({ major: null }), false, false],
    [form({ distance: 0 }), false, false],
    [form({ minor: null }), true, false],
    [form({ minor: 0 }), true, false],
    [form({ minor: -0.1 }), false, false],
    [form({ minor: 2 }), false, true],
    [form({ minor: 1 }), true, false]
  ])('judges %o: valid %s, minor warning %s', (values, valid, warning) => {
    expect(isRulerFormValid(values)).toBe(valid);
    expect(minorTooLarge(values)).toBe(warning);
  });

  it('takes the first origin of a new axis that lacks the chosen one', () => {
    expect(originForAxis('y', 'left')).toBe('down');
    expect(originForAxis('z', 'center')).toBe('center');
  });

  it('passes an empty minor field on as null', () => {
    expect(rulerSpecOfForm(form({ minor: null, axis: 'z', origin: 'back' }))).toEqual({
      distance: 5,
      majorTickSpacing: 1,
      minorTickSpacing: null,
      axis: 'z',
      origin: 'back'
    });
  });
});
