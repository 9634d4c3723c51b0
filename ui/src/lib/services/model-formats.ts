// The model file formats that scene objects and trusses can load, each with its one extension.
export const MODEL_FORMATS: Readonly<Record<string, readonly string[]>> = {
  gltf: ['gltf'],
  glb: ['glb'],
  obj: ['obj'],
  fbx: ['fbx'],
  stl: ['stl'],
  ply: ['ply'],
  '3ds': ['3ds'],
  dae: ['dae']
};

export const MODEL_EXTENSIONS: readonly string[] = Object.values(MODEL_FORMATS).flat();

// The format for the text after the path's last ".", in lower case; null for any other.
export function formatFromExtension(path: string): string | null {
  const dot = path.lastIndexOf('.');
  if (dot < 0) return null;
  const extension = path.slice(dot + 1).toLowerCase();
  const entry = Object.entries(MODEL_FORMATS).find(([, extensions]) => extensions.includes(extension));
  return entry ? entry[0] : null;
}
