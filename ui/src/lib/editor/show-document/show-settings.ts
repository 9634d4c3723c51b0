import type { SceneManager } from '../core';
import { clampGridSize, type SceneSettingsRecord } from './records/scene-settings';

// The document's settings replace the show's and are put on the helpers and the background,
// the grid size within the range the properties drawer offers.
export function applyShowSettings(sceneManager: SceneManager, saved: SceneSettingsRecord & { activeLayerId?: string }): void {
  const { activeLayerId, ...settings } = saved;
  sceneManager.settings.fromJSON(settings);
  if (settings.gridSize !== undefined) sceneManager.settings.set('gridSize', clampGridSize(settings.gridSize));
  sceneManager.applySettings();
  if (activeLayerId) sceneManager.layerManager.setActiveLayer(activeLayerId);
}
