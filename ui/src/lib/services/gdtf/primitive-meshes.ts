import type { Group } from 'three';
import { invoke } from '$lib/shell';
import { loadGroupFromBytes } from '../model-bytes';
import { modelLoadFailures } from '../model-load-failures';
import { normalizeModelMaterials } from '../model-materials';
import { errorText } from '../errors';
import { cloneTemplate, disposeGroup, type GdtfFileResponse } from '../model-templates';

// The built-in primitive models by resource name, read once while the page lives.
export const primitiveCache = new Map<string, Group>();

// Reads and caches a primitive. Of two reads that overlap, the first template stays
// cached and the later one is disposed, so clones already in use keep their data.
export async function readPrimitiveMesh(resource: string, key: string): Promise<Group> {
  const answer = await invoke<GdtfFileResponse>('read_primitive_model', { name: resource });
  if (!answer?.success || !answer.data) throw new Error(answer?.error || `Failed to read primitive model ${resource}`);
  const template = await loadGroupFromBytes(answer.data, resource);
  normalizeModelMaterials(template);
  const kept = primitiveCache.get(resource);
  if (kept) disposeGroup(template);
  else primitiveCache.set(resource, template);
  modelLoadFailures.recordSuccess(key);
  return cloneTemplate(kept ?? template);
}

export async function loadPrimitiveMesh(resource: string): Promise<Group> {
  const cached = primitiveCache.get(resource);
  if (cached) return cloneTemplate(cached);
  const key = `primitive:${resource}`;
  if (!modelLoadFailures.shouldAttempt(key)) {
    throw new Error(modelLoadFailures.getReason(key) ?? `Primitive ${resource} unavailable`);
  }
  try {
    return await readPrimitiveMesh(resource, key);
  } catch (error) {
    const message = errorText(error);
    if (modelLoadFailures.recordFailure(key, message)) console.warn(`Failed to load primitive ${resource}: ${message}`);
    throw error;
  }
}
