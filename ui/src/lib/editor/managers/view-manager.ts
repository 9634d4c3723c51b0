import type { Object3D } from 'three';
import { xyz, type CameraManager, type CameraPreset, type RenderMode } from '../core/camera-manager';
import { newUuid } from '../scene-model';
import type { LabelConfig, LabelManager } from './label-manager';
import { Manager } from './manager';

export type { LabelConfig } from './label-manager';

export interface ViewLayerEntry {
  uuid: string;
  name: string;
  visible: boolean;
  locked: boolean;
}

export interface ViewClassEntry {
  uuid: string;
  name: string;
  classVisible: boolean;
}

export interface SavedView {
  id: string;
  name: string;
  createdAt: number;
  camera: CameraPreset;
  layers: ViewLayerEntry[];
  classes: ViewClassEntry[];
  labels?: LabelConfig;
}

interface ViewSources {
  cameraManager: CameraManager;
  renderMode: { get(): RenderMode };
  layers: { getLayers(): Object3D[] };
  classes: { getClasses(): Object3D[] };
  labels: LabelManager;
}

// Saved views of the 3D view: camera, layer and class states and labels.
export class ViewManager extends Manager {
  private views: SavedView[] = [];
  private activeViewId: string | null = null;

  constructor(private readonly sources: ViewSources) {
    super();
  }

  captureSnapshot(): SavedView {
    const { cameraManager, renderMode, layers, classes, labels } = this.sources;
    const name = '__snapshot__';
    return {
      id: newUuid(),
      name,
      createdAt: Date.now(),
      camera: {
        id: newUuid(),
        name,
        position: xyz(cameraManager.getPosition()),
        target: xyz(cameraManager.getTarget()),
        zoom: cameraManager.getZoom(),
        projection: cameraManager.getProjection(),
        renderMode: renderMode.get()
      },
      layers: layers.getLayers().map((layer) => ({
        uuid: layer.uuid,
        name: layer.name,
        visible: layer.visible,
        locked: layer.userData.locked === true
      })),
      classes: classes.getClasses().map((mvrClass) => ({
        uuid: mvrClass.uuid,
        name: mvrClass.name,
        classVisible: mvrClass.userData.classVisible !== false
      })),
      labels: structuredClone(labels.getConfig())
    };
  }

  getAll(): SavedView[] {
    return this.views;
  }

  getActiveViewId(): string | null {
    return this.activeViewId;
  }

  setActiveViewId(id: string | null): void {
    this.activeViewId = id;
  }

  clear(): void {
    this.views = [];
    this.activeViewId = null;
  }

  loadAll(views: SavedView[]): void {
    this.views = views.map((view) => ({ ...view }));
  }
}
