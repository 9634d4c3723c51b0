import type { Object3D } from 'three';
import { xyz, type CameraManager } from './camera-manager';
import type { CameraPreset, RenderMode } from '../show-document/records/cameras';
import type { SavedView } from '../show-document/records/views';
import { readRenderMode } from '../render-modes/render-modes';
import { newUuid, withOwnIds } from '../scene-model';
import type { LabelManager } from './label-manager';
import type { LabelConfig } from '../show-document/records/labels';
import { Manager } from './manager';
import { showChange, type ShowChange } from './show-change';

interface ViewSources {
  // Hears of each edit of the saved views; putting a view on the show is told by the layers
  // and classes it shows or hides.
  edited?: (change: ShowChange) => void;
  cameraManager: CameraManager;
  renderMode: { get(): RenderMode; set(mode: RenderMode): void };
  layers: {
    getLayers(): Object3D[];
    setVisibility(uuid: string, visible: boolean): void;
    setLocked(uuid: string, locked: boolean): void;
  };
  // Answers the objects it showed or hid.
  classes: { getClasses(): Object3D[]; setVisibility(uuid: string, visible: boolean): Object3D[] };
  labels: LabelManager;
}

export const SNAPSHOT_NAME = '__snapshot__';

// The live node a stored entry names: by uuid, else the first of the same name.
function findEntryNode(nodes: Object3D[], entry: { uuid: string; name: string }): Object3D | undefined {
  return nodes.find((node) => node.uuid === entry.uuid) ?? nodes.find((node) => node.name === entry.name);
}

// Saved views of the 3D view: camera, render mode, layer and class states and labels.
export class ViewManager extends Manager {
  private views: SavedView[] = [];
  private activeViewId: string | null = null;

  constructor(private readonly sources: ViewSources) {
    super();
  }

  buildView(name: string): SavedView {
    const { cameraManager, renderMode, layers, classes, labels } = this.sources;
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

  capture(name: string): SavedView {
    const view = this.buildView(name);
    this.views.push(view);
    this.activeViewId = view.id;
    this.edited();
    return view;
  }

  captureSnapshot(): SavedView {
    return this.buildView(SNAPSHOT_NAME);
  }

  recall(id: string): void {
    const view = this.find(id);
    if (!view) return;
    this.applyView(view);
    this.activeViewId = id;
    this.edited();
  }

  recallSnapshot(view: SavedView): void {
    this.applyView(view);
  }

  applyView(view: SavedView): void {
    const { camera } = view;
    if (!camera?.position || !camera.target) {
      console.warn('ViewManager: ignoring malformed view (missing camera state)', view);
      return;
    }
    const { cameraManager, renderMode, layers, classes, labels } = this.sources;
    cameraManager.restoreView(camera.position, camera.target, camera.zoom ?? 1, camera.projection);
    renderMode.set(readRenderMode(camera.renderMode));
    const liveLayers = layers.getLayers();
    for (const entry of view.layers ?? []) {
      const layer = findEntryNode(liveLayers, entry);
      if (!layer) continue;
      layers.setVisibility(layer.uuid, entry.visible);
      layers.setLocked(layer.uuid, entry.locked);
    }
    const liveClasses = classes.getClasses();
    for (const entry of view.classes ?? []) {
      const mvrClass = findEntryNode(liveClasses, entry);
      if (mvrClass) classes.setVisibility(mvrClass.uuid, entry.classVisible);
    }
    if (view.labels) labels.useSetup(structuredClone(view.labels));
  }

  overwrite(id: string): void {
    const index = this.views.findIndex((view) => view.id === id);
    if (index < 0) return;
    const old = this.views[index];
    this.views[index] = { ...this.buildView(old.name), id: old.id, createdAt: old.createdAt };
    this.activeViewId = id;
    this.edited();
  }

  applyCamera(id: string, preset: CameraPreset): void {
    const view = this.find(id);
    if (!view) return;
    view.camera = { ...structuredClone(preset), id: view.camera.id, name: view.camera.name };
    this.edited();
  }

  setLayerVisibility(id: string, layerUuid: string, visible: boolean): void {
    const entry = this.find(id)?.layers.find((layer) => layer.uuid === layerUuid);
    if (!entry || entry.visible === visible) return;
    entry.visible = visible;
    this.edited();
  }

  setClassVisibility(id: string, classUuid: string, visible: boolean): void {
    const entry = this.find(id)?.classes.find((mvrClass) => mvrClass.uuid === classUuid);
    if (!entry || entry.classVisible === visible) return;
    entry.classVisible = visible;
    this.edited();
  }

  // The active view's labels are the show's own: they are drawn anew.
  setLabels(id: string, config: LabelConfig): void {
    const view = this.find(id);
    if (!view) return;
    view.labels = structuredClone(config);
    if (id === this.activeViewId) this.sources.labels.useSetup(structuredClone(config));
    this.edited();
  }

  rename(id: string, name: string): void {
    const view = this.find(id);
    if (!view || view.name === name) return;
    view.name = name;
    this.edited();
  }

  delete(id: string): void {
    if (!this.find(id)) return;
    this.views = this.views.filter((view) => view.id !== id);
    if (this.activeViewId === id) this.activeViewId = null;
    this.edited();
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
    this.views = withOwnIds(views).map((view) => ({ ...view }));
  }

  private edited(): void {
    this.sources.edited?.(showChange.records());
  }

  private find(id: string): SavedView | undefined {
    return this.views.find((view) => view.id === id);
  }
}
