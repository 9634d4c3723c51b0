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

// Every copy is made and patched at once, so an array is bounded in its count and in the
// number of new objects it makes of the selection.
export const MAX_ARRAY_COUNT = 100;
export const MAX_ARRAY_COPIES = 1000;

// Why an array of `count` in all (the originals included) of `selected` objects is refused, or null.
export function arrayCountProblem(count: number | null | undefined, selected: number): string | null {
  if (!given(count)) return null;
  if (count > MAX_ARRAY_COUNT) return `Total copies can be at most ${MAX_ARRAY_COUNT}.`;
  const copies = (Math.ceil(count) - 1) * selected;
  if (copies <= MAX_ARRAY_COPIES) return null;
  return `${selected} selected × ${Math.ceil(count) - 1} copies would make ${copies} new objects; at most ${MAX_ARRAY_COPIES} at once.`;
}

export const canApplyLinear = (form: ArrayForm, selected: number) =>
  countOk(form.linearCount) && positive(form.linearSpacing) && !arrayCountProblem(form.linearCount, selected);

export const canApplyArc = (form: ArrayForm, selected: number) =>
  countOk(form.arcCount) && positive(form.arcRadius) && !arrayCountProblem(form.arcCount, selected);

// The arc's arguments with its angles in radians; an empty angle counts as 0.
export function arcArguments(form: ArrayForm): [ArcPlane, number, number, number, number] {
  return [form.arcPlane, form.arcCount ?? 0, form.arcRadius ?? 0, radians(form.arcStart), radians(form.arcEnd)];
}
