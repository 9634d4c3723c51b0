import { OrthographicCamera, Vector2, type Camera } from 'three';
import type { SceneManager } from '../../core';

export const READBACK_TIMEOUT_MS = 15000;

// Captures borrow the editor's renderer and camera: one at a time, in call order.
let queue: Promise<unknown> = Promise.resolve();

export function captureViewImage(
  sceneManager: SceneManager,
  viewId: string,
  width: number,
  height: number,
  scale = 1
): Promise<string | null> {
  const capture = queue.then(() => captureNow(sceneManager, viewId, width, height, scale));
  queue = capture.catch(() => undefined);
  return capture;
}

function encodePng(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`Frame readback timed out after ${READBACK_TIMEOUT_MS} ms`)),
      READBACK_TIMEOUT_MS
    );
    canvas.toBlob((blob) => {
      clearTimeout(timer);
      if (blob) resolve(blob);
      else reject(new Error('toBlob returned null'));
    }, 'image/png');
  });
}

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('Could not read the captured image'));
    reader.readAsDataURL(blob);
  });
}

// The frame as drawn now; the renderer's own canvas when no 2D context can be had.
function copyFrame(source: HTMLCanvasElement, width: number, height: number): HTMLCanvasElement {
  const copy = document.createElement('canvas');
  copy.width = width;
  copy.height = height;
  const context = copy.getContext('2d');
  if (!context) return source;
  context.drawImage(source, 0, 0);
  return copy;
}

// One frame of the show without the editor's aids, copied before they are shown again: no
// event comes in between, so they come back exactly as they were.
function drawShowOnly(sceneManager: SceneManager, camera: Camera, width: number, height: number): HTMLCanvasElement {
  const showAidsAgain = sceneManager.editorAids.hideAll();
  try {
    sceneManager.viewport.draw(camera);
    return copyFrame(sceneManager.renderer.domElement, width, height);
  } finally {
    showAidsAgain();
  }
}

async function captureNow(sceneManager: SceneManager, viewId: string, width: number, height: number, scale: number): Promise<string | null> {
  const { viewManager, cameraManager, renderModeManager, renderer } = sceneManager;
  const view = viewManager.getAll().find((candidate) => candidate.id === viewId);
  if (!view) return null;

  // Camera, projection, render mode, layer and class states and labels, as the editor has them.
  const editorView = viewManager.captureSnapshot();
  const size = renderer.getSize(new Vector2());
  const pixelRatio = renderer.getPixelRatio();
  const perspectiveAspect = cameraManager.camera.aspect;
  const earlierAspect = size.x / size.y;

  const W = Math.round(width * scale);
  const H = Math.round(height * scale);
  const aspect = W / H;
  let camera = cameraManager.getActiveCamera();
  try {
    renderer.setPixelRatio(1);
    renderer.setSize(W, H, false);
    // The view is put on the show for the picture alone, its labels drawn with it: no edit of
    // the show, and the active view stays.
    sceneManager.gatherChanges(() => viewManager.applyView(view), { edit: false });
    camera = cameraManager.getActiveCamera();
    if (camera instanceof OrthographicCamera) cameraManager.updateOrthographicAspect(aspect);
    else {
      camera.aspect = aspect;
      camera.updateProjectionMatrix();
    }
    camera.updateMatrixWorld();
    const effect = renderModeManager.getActiveEffect();
    effect?.setSize(W, H);
    effect?.setCamera(camera);
    const frame = drawShowOnly(sceneManager, camera, W, H);
    return await readAsDataUrl(await encodePng(frame));
  } finally {
    renderer.setPixelRatio(pixelRatio);
    renderer.setSize(size.x, size.y, false);
    if (camera instanceof OrthographicCamera) cameraManager.updateOrthographicAspect(earlierAspect);
    else {
      camera.aspect = perspectiveAspect;
      camera.updateProjectionMatrix();
    }
    // Its camera put back asks for the frame the capture drew over, with the editor's labels.
    sceneManager.gatherChanges(() => viewManager.applyView(editorView), { edit: false });
    const effect = renderModeManager.getActiveEffect();
    if (effect) {
      effect.setSize(size.x, size.y);
      effect.setCamera(cameraManager.getActiveCamera());
    }
  }
}
