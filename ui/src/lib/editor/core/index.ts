// The editor core: the open show's scene manager, its viewport and helpers.
export { SceneManager, type SceneManagerConfig } from './scene-manager';
export { createSceneManagerContext, useSceneManager } from './context';
export { Viewport, type ViewportOptions, type ControlsLock } from './viewport';
export { SceneHelpers, gridDivisions } from './scene-helpers';
