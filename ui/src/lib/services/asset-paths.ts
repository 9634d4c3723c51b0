import { getDataDirectory } from './settings';

// A model file of a show is a plain file name inside `3d files`: no folder part, no "." or "..".
export function isPlainAssetName(name: unknown): name is string {
  return (
    typeof name === 'string' &&
    name !== '' &&
    name !== '.' &&
    name !== '..' &&
    !/[/\\\0]/.test(name)
  );
}

export function resolveAssetPath(relativePath: string): string {
  const dataDirectory = getDataDirectory();
  if (!dataDirectory) throw new Error('Data directory not configured');
  if (!isPlainAssetName(relativePath)) throw new Error(`Not a model file name inside 3d files: ${relativePath}`);
  return `${dataDirectory}/KALVERIN_data/3d files/${relativePath}`;
}
