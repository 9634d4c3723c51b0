import type { ArcPlane, CloneAxis } from '../managers/clone-manager';

// The array dialog's fields; an emptied number field holds nothing (undefined, or null from the browser).
export interface ArrayForm {
  linearAxis: CloneAxis;
  linearCount: number | undefined;
  linearSpacing: number | undefined;
  arcPlane: ArcPlane;
  arcCount: number | undefined;
  arcRadius: number | undefined;
  arcStart: number | undefined;
  arcEnd: number | undefined;
}

export const defaultArrayForm = (): ArrayForm => ({
  linearAxis: 'x',
  linearCount: 3,
  linearSpacing: 1,
  arcPlane: 'xz',
  arcCount: 4,
  arcRadius: 3,
  arcStart: 0,
  arcEnd: 360
});

const given = (value: number | null | undefined): value is number => typeof value === 'number' && !Number.isNaN(value);
const positive = (value: number | null | undefined) => given(value) && value > 0;
const countOk = (value: number | null | undefined) => given(value) && value >= 2;
const radians = (degrees: number | null | undefined) => ((given(degrees) ? degrees : 0) * Math.PI) / 180;

export const canApplyLinear = (form: ArrayForm) => countOk(form.linearCount) && positive(form.linearSpacing);

export const canApplyArc = (form: ArrayForm) => countOk(form.arcCount) && positive(form.arcRadius);

// The arc's arguments with its angles in radians; an empty angle counts as 0.
export function arcArguments(form: ArrayForm): [ArcPlane, number, number, number, number] {
  return [form.arcPlane, form.arcCount ?? 0, form.arcRadius ?? 0, radians(form.arcStart), radians(form.arcEnd)];
}
