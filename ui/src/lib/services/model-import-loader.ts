// Loads an imported model file into a target (an object or one of its part groups): one
// clone of the file's template, wrapped in a group that carries the unit scale.
import { Box3, Group, Vector3, type Object3D } from 'three';
import { requestRedraw } from '$lib/editor/scene-model/redraw';
import { isPlainAssetName } from './asset-paths';
import { tellUser } from './background-notices';
import { createModelFailurePlaceholder } from './fixture-placeholders';
import type { GeometryRecord, ImportScaleReport, ModelCallbacks, ResolvePath } from './geometry-records';
import { currentLoadGeneration } from './load-generation';
import { modelLoadFailures } from './model-load-failures';
import { loadModelTemplate } from './imported-model-cache';
import { errorText } from './errors';
import { cloneTemplate } from './model-templates';
import { hasExplicitScale, isPlausibleSize, resolveImportScale, suggestScale } from './unit-scale';

const targetName = (target: Object3D, relativePath: string) => target.name || relativePath;

function showFailure(target: Object3D, relativePath: string, { onFailed }: ModelCallbacks): void {
  target.add(createModelFailurePlaceholder());
  onFailed?.(targetName(target, relativePath));
  requestRedraw(target);
}

export function largestSide(object: Object3D): number {
  const box = new Box3().setFromObject(object);
  if (box.isEmpty()) return 0;
  const size = box.getSize(new Vector3());
  return Math.max(size.x, size.y, size.z);
}

// The report of a model whose rendered size looks wrong; none when it is plausible or pinned.
export function scaleReport(
  target: Object3D,
  record: GeometryRecord,
  detectedMaxDim: number,
  factor: number
): ImportScaleReport | null {
  const renderedMaxDim = detectedMaxDim * factor;
  if (hasExplicitScale(record) || isPlausibleSize(renderedMaxDim)) return null;
  const relativePath = record.relativePath ?? '';
  return {
    objectId: target.uuid,
    relativePath,
    name: targetName(target, relativePath),
    object: target,
    detectedMaxDim,
    renderedMaxDim,
    ...suggestScale(detectedMaxDim, factor)
  };
}

function placeModel(target: Object3D, record: GeometryRecord, template: Group, callbacks: ModelCallbacks): void {
  const clone = cloneTemplate(template);
  const detectedMaxDim = largestSide(clone);
  const factor = resolveImportScale(record);
  const wrapper = new Group();
  wrapper.scale.setScalar(factor);
  wrapper.userData.isImportWrapper = true;
  wrapper.add(clone);
  target.add(wrapper);
  const report = scaleReport(target, record, detectedMaxDim, factor);
  if (report) callbacks.onScaleReport?.(report);
  callbacks.onLoaded?.(target);
  requestRedraw(target);
}

export function loadImportInto(
  target: Object3D,
  record: GeometryRecord,
  resolvePath: ResolvePath,
  generation: number,
  callbacks: ModelCallbacks
): void {
  const relativePath = record.relativePath;
  // Only a plain file name inside `3d files` is ever loaded.
  if (!isPlainAssetName(relativePath)) {
    console.warn(`[sceneObjectMeshFactory] model not loaded, not a file name inside 3d files: ${String(relativePath)}`);
    showFailure(target, String(relativePath ?? ''), callbacks);
    return;
  }
  const path = resolvePath(relativePath);
  if (!modelLoadFailures.shouldAttempt(path)) {
    showFailure(target, relativePath, callbacks);
    return;
  }
  loadModelTemplate(path, String(record.format ?? '')).then(
    (template) => {
      modelLoadFailures.recordSuccess(path);
      // A show loaded since then gets nothing from this load.
      if (generation !== currentLoadGeneration()) return;
      placeModel(target, record, template, callbacks);
    },
    (error: unknown) => {
      const message = errorText(error);
      const isNewReason = modelLoadFailures.recordFailure(path, message);
      if (generation !== currentLoadGeneration()) return;
      if (isNewReason) {
        console.error(`[sceneObjectMeshFactory] failed to load ${relativePath}: ${message}`);
        tellUser({ kind: 'error', text: `Object model failed to load: ${relativePath}` });
      }
      showFailure(target, relativePath, callbacks);
    }
  );
}
