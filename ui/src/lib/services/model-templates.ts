// One loaded template per model file and format; objects get clones that share its
// geometry and materials. At most six files load at once.
import type { Object3D } from 'three';
import { disposeObject3D } from '$lib/editor/scene-model/dispose';
import { createLoadGate } from './load-gate';
import { loadModelFile } from './model-file-loaders';
import { normalizeModelMaterials } from './model-materials';

export const MODEL_LOAD_SLOTS = 6;

const gate = createLoadGate(MODEL_LOAD_SLOTS);
const templates = new Map<string, Promise<Object3D>>();

const templateKey = (path: string, format: string) => JSON.stringify([path, format]);

async function readTemplate(path: string, format: string): Promise<Object3D> {
  const template = await loadModelFile(path, format);
  normalizeModelMaterials(template);
  return template;
}

// A failed load leaves the cache, so a later request tries again.
export function loadModelTemplate(path: string, format: string): Promise<Object3D> {
  const key = templateKey(path, format);
  const known = templates.get(key);
  if (known) return known;
  const load = gate.run(() => readTemplate(path, format));
  templates.set(key, load);
  load.catch(() => {
    if (templates.get(key) === load) templates.delete(key);
  });
  return load;
}

// A clone whose every node with a geometry is marked as sharing it with the template.
export function cloneTemplate(template: Object3D): Object3D {
  const clone = template.clone(true);
  clone.traverse((node) => {
    if ((node as { geometry?: unknown }).geometry) node.userData.sharedGeometry = true;
  });
  return clone;
}

export function clearModelTemplateCache(): void {
  for (const load of templates.values()) {
    load.then(disposeObject3D).catch(() => undefined);
  }
  templates.clear();
}
