import type { SceneManager } from '../core';
import type { SceneSettingsRecord } from '../core/scene-settings';

// The document's settings replace the show's and are put on the helpers and the background.
export function applyShowSettings(sceneManager: SceneManager, saved: SceneSettingsRecord & { activeLayerId?: string }): void {
  const { activeLayerId, ...settings } = saved;
  sceneManager.settings.fromJSON(settings);
  sceneManager.applySettings();
  if (activeLayerId) sceneManager.layerManager.setActiveLayer(activeLayerId);
}
