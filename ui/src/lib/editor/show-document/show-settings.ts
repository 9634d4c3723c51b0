import type { SceneManager } from '../core';
import { clampGridSize, type GridAxis, type SceneSettingsRecord } from '../core/scene-settings';

// The document's settings replace the show's; the ones with a visible effect are applied, the
// grid size within the range the properties drawer offers.
export function applyShowSettings(sceneManager: SceneManager, saved: SceneSettingsRecord & { activeLayerId?: string }): void {
  const { activeLayerId, ...settings } = saved;
  sceneManager.settings.fromJSON(settings);
  if (settings.backgroundColor) sceneManager.setBackgroundColor(settings.backgroundColor);
  if (settings.gridSize !== undefined) sceneManager.setGridSize(clampGridSize(settings.gridSize));
  if (settings.gridSpacing !== undefined) sceneManager.setGridSpacing(settings.gridSpacing);
  const axes: [GridAxis, boolean | undefined][] = [
    ['x', settings.gridXVisible],
    ['y', settings.gridYVisible],
    ['z', settings.gridZVisible]
  ];
  for (const [axis, visible] of axes) if (visible !== undefined) sceneManager.setGridAxisVisibility(axis, visible);
  if (settings.ambientLightIntensity !== undefined) sceneManager.setAmbientLightIntensity(settings.ambientLightIntensity);
  if (activeLayerId) sceneManager.layerManager.setActiveLayer(activeLayerId);
}
