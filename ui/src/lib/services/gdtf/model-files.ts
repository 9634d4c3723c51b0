import type { Group } from 'three';
import { invoke } from '$lib/shell';
import { tellUser } from '../background-notices';
import { LoadGate } from '../load-gate';
import { loadGroupFromBytes } from '../model-bytes';
import { modelLoadFailures } from '../model-load-failures';
import { normalizeModelMaterials } from '../model-materials';
import { errorText } from '../errors';
import { cloneTemplate, disposeGroup, type GdtfFileResponse } from '../model-templates';
import { createPlaceholder } from './primitives';

export const MAX_CONCURRENT_MODEL_LOADS = 6;

// Model files of fixture types: one template per archive member, pending or loaded.
export const modelCache = new Map<string, Promise<Group>>();
export const modelLoadGate = new LoadGate(MAX_CONCURRENT_MODEL_LOADS);

export const acquireLoadSlot = () => modelLoadGate.acquire();
export const releaseLoadSlot = () => modelLoadGate.release();

export async function loadModelTemplate(gdtfPath: string, memberPath: string): Promise<Group> {
  await acquireLoadSlot();
  try {
    const answer = await invoke<GdtfFileResponse>('read_gdtf_file', { gdtfPath, filePath: memberPath });
    if (!answer?.success || !answer.data) throw new Error(answer?.error || 'Failed to read file from GDTF');
    const template = await loadGroupFromBytes(answer.data, memberPath);
    normalizeModelMaterials(template);
    return template;
  } finally {
    releaseLoadSlot();
  }
}

// A failed load leaves the cache so a later call tries again; each reason is reported once.
export function trackLoadOutcome(key: string, memberPath: string, pending: Promise<Group>): void {
  pending.then(
    () => modelLoadFailures.recordSuccess(key),
    (error) => {
      if (modelCache.get(key) === pending) modelCache.delete(key);
      const message = errorText(error);
      if (!modelLoadFailures.recordFailure(key, message)) return;
      console.warn(`Failed to load model ${memberPath}: ${message}`);
      tellUser({ kind: 'error', text: `Model failed to load: ${memberPath}` });
    }
  );
}

// A copy of the member's template; the grey placeholder when it cannot be loaded.
export async function loadModel(gdtfPath: string, memberPath: string): Promise<Group> {
  const key = `${gdtfPath}|${memberPath}`;
  if (!modelLoadFailures.shouldAttempt(key)) return createPlaceholder();
  let pending = modelCache.get(key);
  if (!pending) {
    pending = loadModelTemplate(gdtfPath, memberPath);
    modelCache.set(key, pending);
    trackLoadOutcome(key, memberPath, pending);
  }
  try {
    return cloneTemplate(await pending);
  } catch {
    return createPlaceholder();
  }
}

export function clearModelCache(): void {
  for (const pending of modelCache.values()) pending.then(disposeGroup, () => {});
  modelCache.clear();
}
