// The editor core: the open show's scene manager, its viewport, cameras and helpers.
export { SceneManager, type SceneManagerConfig } from './scene-manager';
export { createSceneManagerContext, useSceneManager } from './context';
export { Viewport, type ViewportOptions, type PostEffect, type ControlsLock } from './viewport';
export { CameraManager, sanitizeZoom, type StandardView } from './camera-manager';
export { SceneHelpers, isHelper, gridDivisions } from './scene-helpers';
