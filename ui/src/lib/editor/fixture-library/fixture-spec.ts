// The GDTF spec of a fixture type from the library: one text for every path that places or
// switches fixtures, so one file stays one fixture type of the show.

// The library fixture a spec is built from.
export interface SpecSource {
  manufacturer?: string;
  name?: string;
  filePath: string;
}

const UNKNOWN = 'Unknown';

export const cleanName = (text: string | undefined) => text?.trim().replaceAll('@', '-') || UNKNOWN;

export const baseName = (path: string) => path.split(/[/\\]/).pop() ?? '';

// "Maker@Name.gdtf"; the file's base name when both are unknown.
export function fixtureTypeSpec({ manufacturer, name, filePath }: SpecSource): string {
  const [maker, fixture] = [cleanName(manufacturer), cleanName(name)];
  if (maker === UNKNOWN && fixture === UNKNOWN) return baseName(filePath) || 'Unknown.gdtf';
  return `${maker}@${fixture}.gdtf`;
}
