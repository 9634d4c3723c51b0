// The drawn shapes' model files on disk for the length of one export: written as GLB (metres,
// Y up, as glTF is read in MVR) beside the models, and removed once the archive holds them.
import type { Object3D } from 'three';
import { GLTFExporter } from 'three/examples/jsm/exporters/GLTFExporter.js';
import { disposeObject3D } from '$lib/editor/scene-model/dispose';
import { fs } from '$lib/shell';
import { errorText } from '../errors';
import type { ShapeModel } from './shape-models';

export async function glbBytes(object: Object3D): Promise<Uint8Array> {
  const glb = await new GLTFExporter().parseAsync(object, { binary: true });
  return new Uint8Array(glb as ArrayBuffer);
}

export async function writeShapeFiles(models: ShapeModel[], folder: string): Promise<void> {
  if (models.length === 0) return;
  await fs.mkdir(folder, { recursive: true });
  for (const model of models) {
    const shape = model.build();
    try {
      await fs.writeFile(model.sourcePath, await glbBytes(shape));
    } finally {
      disposeObject3D(shape);
    }
  }
}

// A file that stays is told on the console; the leftover sweep removes it later.
export async function removeShapeFiles(models: ShapeModel[]): Promise<void> {
  for (const { sourcePath } of models) {
    try {
      await fs.remove(sourcePath);
    } catch (error) {
      console.warn('[export_mvr] shape model not removed:', sourcePath, errorText(error));
    }
  }
}
