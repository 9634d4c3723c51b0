import { Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import {
  applyTransformValues,
  emptyTransformValues,
  isBadTransformValue,
  nameRejectionMessage,
  readTransformValues,
  validateObjectName,
  validatePropertyForm,
  type TransformValues
} from './property-form';

describe('name checks', () => {
  it.each([
    ['a'.repeat(120), true, null],
    ['a'.repeat(121), true, 'Keep it under 120 characters so it stays readable on the plot.'],
    ['   ', true, 'Name is required.'],
    [undefined, true, 'Name is required.'],
    ['', false, null],
    ['>' + 'a'.repeat(200), true, 'Angle brackets < and > are not allowed — they break the MVR file on export.'],
    ['Spot\u0007', true, 'Remove the invisible control characters (pasted from another application).'],
    ['Wash\u007f', false, 'Remove the invisible control characters (pasted from another application).']
  ])('%j (required %s) → %s', (text, required, message) => {
    const rejection = validateObjectName(text, { required });
    expect(rejection && nameRejectionMessage(rejection)).toBe(message);
  });

  it('an empty Function is fine; "<" in it blocks the save; no Function field is never checked', () => {
    const transform = emptyTransformValues();
    expect(validatePropertyForm({ name: 'Spot', objectFunction: '', transform }).canSave).toBe(true);
    const bad = validatePropertyForm({ name: 'Spot', objectFunction: 'Key <1>', transform });
    expect([bad.functionRejection, bad.canSave]).toEqual(['markup', false]);
    expect(validatePropertyForm({ name: 'Spot', objectFunction: undefined, transform }).functionRejection).toBeNull();
  });
});

describe('transform fields', () => {
  it.each([
    ['px', 100000, false],
    ['pz', -100000.01, true],
    ['sx', 0, true],
    ['sy', -1, true],
    ['sz', 0.001, false],
    ['rx', 720, false],
    ['ry', Number.NaN, true],
    ['py', null, false]
  ] as const)('%s = %s is bad: %s', (field, value, bad) => {
    expect(isBadTransformValue(field, value)).toBe(bad);
  });

  it('lists the bad fields and blocks the save', () => {
    const transform: TransformValues = { ...emptyTransformValues(), px: 100000.01, sz: 0 };
    expect(validatePropertyForm({ name: 'A', objectFunction: undefined, transform })).toEqual({
      badFields: ['px', 'sz'],
      nameRejection: null,
      functionRejection: null,
      canSave: false
    });
  });

  it('saving untouched values keeps the exact position, rotation and scale', () => {
    const object = new Object3D();
    object.position.set(1.23456, -0.005, 0.001);
    object.rotation.set((12.34 * Math.PI) / 180, 0, 0);
    object.scale.set(1.23456, 1, 1);
    const values = readTransformValues(object);
    expect(values).toMatchObject({ px: 1.23, py: 0, pz: 0, rx: 12.3, sx: 1.23456 });
    applyTransformValues(object, { ...values }, values);
    expect(object.position.toArray()).toEqual([1.23456, -0.005, 0.001]);
    expect(object.rotation.x).toBe((12.34 * Math.PI) / 180);
    expect(object.scale.x).toBe(1.23456);
  });

  it('typed fields are rounded, 720° is stored as 4π; emptied fields keep the present value', () => {
    const object = new Object3D();
    object.position.set(0.555, 3, 4);
    const opened = readTransformValues(object);
    applyTransformValues(object, { ...opened, px: null, py: 3.14159, rx: 720, sy: undefined, sz: 2 }, opened);
    expect(object.position.toArray()).toEqual([0.555, 3.14, 4]);
    expect(object.rotation.x).toBeCloseTo(4 * Math.PI, 12);
    expect(object.scale.toArray()).toEqual([1, 1, 2]);
  });

  it('without an object the copy is the identity placement', () => {
    expect(readTransformValues(null)).toEqual({ px: 0, py: 0, pz: 0, rx: 0, ry: 0, rz: 0, sx: 1, sy: 1, sz: 1 });
  });
});
