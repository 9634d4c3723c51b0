// One loaded template per model file and format; objects get clones that share its
// geometry and materials. At most six files load at once.
import type { Group } from 'three';
import { disposeObject3D } from '$lib/editor/scene-model/dispose';
import { LoadGate } from './load-gate';
import { asGroup } from './model-bytes';
import { loadModelFile } from './model-file-loaders';
import { normalizeModelMaterials } from './model-materials';

export const MODEL_FILE_SLOTS = 6;

const gate = new LoadGate(MODEL_FILE_SLOTS);
const templates = new Map<string, Promise<Group>>();

const templateKey = (path: string, format: string) => JSON.stringify([path, format]);

async function readTemplate(path: string, format: string): Promise<Group> {
  await gate.acquire();
  try {
    const template = asGroup(await loadModelFile(path, format));
    normalizeModelMaterials(template);
    return template;
  } finally {
    gate.release();
  }
}

// A failed load leaves the cache, so a later request tries again.
export function loadModelTemplate(path: string, format: string): Promise<Group> {
  const key = templateKey(path, format);
  const known = templates.get(key);
  if (known) return known;
  const load = readTemplate(path, format);
  templates.set(key, load);
  load.catch(() => {
    if (templates.get(key) === load) templates.delete(key);
  });
  return load;
}

// Once every model file asked for so far has loaded or failed.
export async function modelLoadsSettled(): Promise<void> {
  await Promise.allSettled(templates.values());
}

export function clearModelTemplateCache(): void {
  for (const load of templates.values()) {
    load.then(disposeObject3D).catch(() => undefined);
  }
  templates.clear();
}
