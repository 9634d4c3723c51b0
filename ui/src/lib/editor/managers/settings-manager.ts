import { Color, type Object3D, type Scene } from 'three';
import type { ColorSource } from '../scene-model';
import { DEFAULT_SCENE_SETTINGS, type GridAxis, type SceneSettings } from '../show-document/records/scene-settings';
import { Manager } from './manager';
import { mergeChanges, showChange, type ShowChange } from './show-change';

// What the settings show on: the grids and the light.
export interface SettingsHelpers {
  setGridSize(size: number): void;
  setGridSpacing(spacing: number): void;
  setGridAxisVisibility(axis: GridAxis, visible: boolean): void;
  setAmbientLightIntensity(intensity: number): void;
}

export interface SettingsManagerOptions {
  scene: Scene;
  settings: SceneSettings;
  helpers: SettingsHelpers;
  // The show's own objects, which the colour source colours.
  showRoots: () => Object3D[];
  edited: (change: ShowChange) => void;
}

// Edits of the show's settings, each put on what shows it (the grids, the light, the
// background, the objects' colours) and told as a change of the show's records.
export class SettingsManager extends Manager {
  constructor(private readonly options: SettingsManagerOptions) {
    super();
  }

  private get settings(): SceneSettings {
    return this.options.settings;
  }

  setGridSize(size: number): void {
    this.settings.set('gridSize', size);
    this.options.helpers.setGridSize(size);
    this.options.edited(showChange.records());
  }

  setGridSpacing(spacing: number): void {
    this.settings.set('gridSpacing', spacing);
    this.options.helpers.setGridSpacing(spacing);
    this.options.edited(showChange.records());
  }

  setGridAxisVisibility(axis: GridAxis, visible: boolean): void {
    this.settings.setGridAxisVisible(axis, visible);
    this.options.helpers.setGridAxisVisibility(axis, visible);
    this.options.edited(showChange.records());
  }

  setAmbientLightIntensity(intensity: number): void {
    this.settings.set('ambientLightIntensity', intensity);
    this.options.helpers.setAmbientLightIntensity(intensity);
    this.options.edited(showChange.records());
  }

  setBackgroundColor(colour: string): void {
    this.settings.set('backgroundColor', colour);
    this.options.scene.background = new Color(colour);
    this.options.edited(showChange.records());
  }

  // The universes the patch drawer shows.
  setUniverseCount(count: number): void {
    this.settings.set('defaultUniverseCount', count);
    this.options.edited(showChange.records());
  }

  // Every object is coloured again, as the new source says.
  setColorSource(source: ColorSource): void {
    this.settings.set('colorSource', source);
    this.options.edited(mergeChanges(showChange.records(), showChange.drawn(this.options.showRoots())));
  }

  getBackgroundColor(): string {
    const { background } = this.options.scene;
    return background instanceof Color ? `#${background.getHexString()}` : DEFAULT_SCENE_SETTINGS.backgroundColor;
  }

  // Puts the stored settings on the helpers and the background (a new show included).
  apply(): void {
    const { helpers, scene } = this.options;
    helpers.setGridSize(this.settings.get('gridSize'));
    helpers.setGridSpacing(this.settings.get('gridSpacing'));
    for (const axis of ['x', 'y', 'z'] as const) helpers.setGridAxisVisibility(axis, this.settings.isGridAxisVisible(axis));
    helpers.setAmbientLightIntensity(this.settings.get('ambientLightIntensity'));
    scene.background = new Color(this.settings.get('backgroundColor') || DEFAULT_SCENE_SETTINGS.backgroundColor);
  }
}
