const MODEL_ENDINGS = ['.glb', '.gltf', '.3ds'];

const isModelFile = (path: string) => MODEL_ENDINGS.some((ending) => path.toLowerCase().endsWith(ending));

function baseName(path: string): string {
  const file = path.slice(path.lastIndexOf('/') + 1).toLowerCase();
  const dot = file.lastIndexOf('.');
  return dot > 0 ? file.slice(0, dot) : file;
}

// The archive member of a model's `file`: the first model file whose base name is the
// text (any case), else the first whose path contains it; without a listing, the text.
export function findModelPath(file: string, resourcePaths?: string[]): string | null {
  if (!resourcePaths) return file;
  const models = resourcePaths.filter(isModelFile);
  const wanted = file.toLowerCase();
  const exact = models.find((path) => baseName(path) === wanted || path.slice(path.lastIndexOf('/') + 1).toLowerCase() === wanted);
  return exact ?? models.find((path) => path.includes(file)) ?? null;
}
