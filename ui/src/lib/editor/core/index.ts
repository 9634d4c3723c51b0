// The editor core: the open show's scene manager, its viewport, cameras and helpers.
export { SceneManager, type SceneManagerConfig } from './scene-manager';
export { createSceneManagerContext, useSceneManager } from './context';
export { SceneSettings, DEFAULT_SCENE_SETTINGS, type SceneSettingsRecord, type PatchNumbering, type GridAxis } from './scene-settings';
export { UIState, type UIStateRecord } from './ui-state';
export { Viewport, type ViewportOptions, type PostEffect, type ControlsLock } from './viewport';
export {
  CameraManager,
  sanitizeZoom,
  type CameraPreset,
  type Projection,
  type RenderMode,
  type StandardView
} from './camera-manager';
export { SceneHelpers, isHelper, gridDivisions } from './scene-helpers';
