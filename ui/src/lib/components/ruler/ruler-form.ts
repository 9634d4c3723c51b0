// The ruler form's checks; an empty field arrives as null.
import { rulerOriginOptions, type RulerAxis, type RulerSpec } from '$lib/services/rulers';

export type FieldValue = number | null | undefined;

export interface RulerFormValues {
  distance: FieldValue;
  major: FieldValue;
  minor: FieldValue;
  axis: RulerAxis;
  origin: string;
}

const given = (value: FieldValue): value is number => typeof value === 'number' && !Number.isNaN(value);

// An empty minor field means no minor ticks.
export function isRulerFormValid({ distance, major, minor }: RulerFormValues): boolean {
  if (!given(distance) || !given(major) || distance <= 0 || major <= 0) return false;
  if (!given(minor)) return true;
  return minor >= 0 && (minor === 0 || minor <= major);
}

export function minorTooLarge({ major, minor }: RulerFormValues): boolean {
  return given(minor) && given(major) && minor > 0 && minor > major;
}

// The chosen origin when the axis offers it, else the axis's first choice.
export function originForAxis(axis: RulerAxis, origin: string): string {
  const options = rulerOriginOptions(axis);
  return options.some((option) => option.value === origin) ? origin : options[0].value;
}

export function rulerSpecOfForm(values: RulerFormValues): RulerSpec {
  return {
    distance: values.distance as number,
    majorTickSpacing: values.major as number,
    minorTickSpacing: given(values.minor) ? values.minor : null,
    axis: values.axis,
    origin: values.origin
  };
}
