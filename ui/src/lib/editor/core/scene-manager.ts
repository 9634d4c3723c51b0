import { Color, Scene, type Camera, type Intersection, type Object3D, type Vector2, type Vector3, type WebGLRenderer } from 'three';
import { AlignManager } from '../managers/align-manager';
import { ClassManager } from '../managers/class-manager';
import { CloneManager } from '../managers/clone-manager';
import { CommandHistory } from '../managers/command-history';
import { EditorAids } from '../managers/editor-aids';
import { EventManager } from '../managers/event-manager';
import { FileManager, type FileOperation, type SaveOptions, type SaveOutcome } from '../managers/file-manager.svelte';
import { FixtureTypeManager } from '../managers/fixture-type-manager';
import { GroupManager } from '../managers/group-manager';
import { LabelManager } from '../managers/label-manager';
import { LayerManager } from '../managers/layer-manager';
import { Manager } from '../managers/manager';
import { MarqueeSelection } from '../managers/marquee-selection';
import { ObjectEditManager } from '../managers/object-edits';
import { PatchManager } from '../managers/patch-manager';
import { PositionManager } from '../managers/position-manager';
import { RenderModeManager } from '../managers/render-mode-manager';
import { RiggingManager } from '../managers/rigging-manager';
import { RulerService, type RulerToolMode } from '../managers/ruler-service';
import { RulerTool } from '../managers/ruler-tool';
import { SelectionManager } from '../managers/selection-manager';
import { SettingsManager } from '../managers/settings-manager';
import { TableSetupManager } from '../managers/table-setup-manager';
import { TransformManager, type TransformMode } from '../managers/transform-manager';
import type { AlignAxis, AlignReference } from '../commands/align';
import { ViewManager } from '../managers/view-manager';
import type { LabelConfig } from '../show-document/records/labels';
import type { SavedView } from '../show-document/records/views';
import { GDTF3DService } from '$lib/services/gdtf-3d';
import { clearFixtureTemplates } from '$lib/services/fixture-type-templates';
import { onTechnicalFileEdit } from '$lib/services/technical-file';
import { detachedMessages } from './detached-message';
import { groupMoveMessage } from './group-move-message';
import type { AutoCreateResult } from '../managers/position-manager';
import type { PostEffect } from '../render-modes/post-effect';
import type { RulerPlane, RulerSpec } from '$lib/services/rulers';
import { applyObjectColor, disposeObject3D, isInLockedLayer, isWithin, lineage, type ColorSource } from '../scene-model';
import { CameraManager, type StandardView } from '../managers/camera-manager';
import type { CameraPreset, Projection, RenderMode } from '../show-document/records/cameras';
import { isEditableTarget } from '../input/editable-target';
import { SceneHelpers } from './scene-helpers';
import { SharedPartBatches } from './shared-part-batches';
import { ChangeDrawing } from './change-drawing';
import { ChangePath } from './change-path';
import * as picking from './scene-picking';
import { SceneSettings, type GridAxis } from '../show-document/records/scene-settings';
import type { ShowDocument } from '../show-document/format';
import { KeptRecords } from '../show-document/records/kept-records';
import { onlyMoved, showChange, type ShowChange, type ShowChangeListener } from '../managers/show-change';
import { UIState } from '../show-document/records/ui-state';
import { Viewport } from './viewport';

export interface SceneManagerConfig {
  canvas: HTMLCanvasElement;
  onSelectionChange?: (objects: Object3D[]) => void;
  onTransformChange?: (objects: Object3D[]) => void;
  onDoubleClick?: (object: Object3D) => void;
  // The editor's scene key handler; keys aimed at editable fields never reach it.
  onKeyDown?: (event: KeyboardEvent) => void;
  onFileLoaded?: (document: unknown, fileName: string) => void;
  onFileSaved?: (fileName: string) => void;
  onError?: (error: unknown, operationName: FileOperation) => void;
  onClonesChanged?: () => void;
  onObjectsRemoved?: (objects: Object3D[]) => void;
  // What the user is told of an edit's side effects: objects let go of their truss, a group
  // that left its members' layers.
  onNotice?: (text: string) => void;
  // A renderer made elsewhere; tests build a scene manager without WebGL.
  renderer?: WebGLRenderer;
}

const BACKGROUND = 0x1a1a1a;

// The open show: the scene graph itself, owning every editor manager. Every edit (a manager's
// operation, a command the history runs) says once what it changed; the file manager marks
// the show dirty with that change, and the scene manager draws it and tells the listeners.
export class SceneManager extends Scene {
  readonly config: SceneManagerConfig;
  readonly settings = new SceneSettings();
  readonly UI = new UIState();
  // What the loaded document held that the editor could not build.
  readonly keptRecords = new KeptRecords();
  readonly viewport: Viewport;
  readonly files: FileManager;
  readonly history: CommandHistory;
  readonly selection: SelectionManager;
  readonly helpers: SceneHelpers;
  readonly partBatches: SharedPartBatches;
  readonly riggingManager: RiggingManager;
  readonly layerManager: LayerManager;
  readonly classManager: ClassManager;
  readonly positionManager: PositionManager;
  readonly labelManager: LabelManager;
  readonly cameraManager: CameraManager;
  readonly events: EventManager;
  readonly transform: TransformManager;
  readonly groupManager: GroupManager;
  readonly renderModeManager: RenderModeManager;
  readonly viewManager: ViewManager;
  readonly patchManager: PatchManager;
  readonly alignManager: AlignManager;
  readonly cloneManager: CloneManager;
  readonly tableSetupManager: TableSetupManager;
  readonly objectEdits: ObjectEditManager;
  readonly settingsManager: SettingsManager;
  readonly fixtureTypes: FixtureTypeManager;
  // What pictures of the show leave out: the gizmo, the selection box, hover highlights.
  readonly editorAids = new EditorAids();
  readonly marquee: MarqueeSelection;
  readonly rulerTool: RulerTool;
  readonly rulerService: RulerService;
  private readonly teardown = new Manager();
  private readonly changes: ChangePath;
  private readonly changeDrawing: ChangeDrawing;
  // The change of the gizmo's last drag step.
  private gizmoStep: ShowChange | null = null;
  // The children each drawing walks, found again when a child comes or goes.
  private drawn: Object3D[] | null = null;

  // The managers are made in the order they use each other, each registering its teardown
  // as it is made; dispose() runs them, the last made first.
  constructor(config: SceneManagerConfig) {
    super();
    this.background = new Color(BACKGROUND);
    this.config = config;
    const forgetDrawn = () => (this.drawn = null);
    this.addEventListener('childadded', forgetDrawn);
    this.addEventListener('childremoved', forgetDrawn);
    const edited = (change: ShowChange) => this.edited(change);
    const markDrawn = (changed: readonly Object3D[]) => this.edited(showChange.drawn(changed));
    this.viewport = this.own(
      new Viewport({
        canvas: config.canvas,
        scene: this,
        getActiveCamera: () => this.cameraManager.getActiveCamera(),
        onBeforeRender: () => this.cameraManager.update(),
        onBeforeDraw: (camera) => this.prepareDrawing(camera),
        drawnChildren: () => this.drawnChildren(),
        onAspectChange: (aspect) => this.cameraManager.updateOrthographicAspect(aspect),
        getPostEffect: () => this.renderModeManager.getActiveEffect(),
        renderer: config.renderer
      })
    );
    this.changes = new ChangePath({
      markDirty: (change) => this.files.markDirty(change),
      beforeListeners: (change) => this.beforeListeners(change)
    });
    this.files = new FileManager({
      onFileLoaded: (document, fileName) => config.onFileLoaded?.(document, fileName),
      onFileSaved: (fileName) => config.onFileSaved?.(fileName),
      onError: (error, operationName) => config.onError?.(error, operationName),
      onMarkDirty: (change) => this.notifyChanges(change)
    });
    this.register(() => this.files.reset());
    // Technical-file edits are changes of the show.
    this.register(onTechnicalFileEdit(() => this.edited(showChange.records())));
    this.history = new CommandHistory((step) => this.gatherChanges(step));
    this.register(() => this.history.clear());
    this.selection = this.own(
      new SelectionManager({
        scene: this,
        onSelectionChange: (objects) => {
          this.transform.updateFromSelection();
          this.viewport.requestRender();
          config.onSelectionChange?.(objects);
        }
      })
    );
    this.helpers = this.own(new SceneHelpers({ scene: this }));
    this.partBatches = this.own(new SharedPartBatches(this, () => this.showRoots(), (truss) => this.riggingManager.getRiggedFixtures(truss.uuid)));
    this.changeDrawing = new ChangeDrawing({
      batches: this.partBatches,
      labels: { getConfig: () => this.labelManager.getConfig(), follow: (all, under) => this.labelManager.follow(all, under) },
      recolour: (node) => applyObjectColor(this, node),
      relabel: (objects) => this.refreshLabels(objects),
      followSelection: () => this.transform.followSelection(),
      requestFrame: () => this.viewport.requestRender()
    });
    const rigging = (this.riggingManager = this.own(
      new RiggingManager(
        this,
        (detached) => {
          for (const message of detachedMessages(detached)) config.onNotice?.(message);
        },
        edited
      )
    ));
    this.layerManager = this.own(new LayerManager(this, (layer) => rigging.handleObjectRemoved(layer), edited));
    this.classManager = this.own(new ClassManager(this, edited));
    this.positionManager = this.own(new PositionManager(this, edited));
    this.labelManager = this.own(new LabelManager({ scene: this, edited, requestFrame: () => this.viewport.requestRender() }));
    this.cameraManager = this.own(
      new CameraManager({ camera: this.viewport.camera, controls: this.viewport.controls, onChange: () => this.viewport.requestRender(), edited })
    );
    this.events = this.own(
      new EventManager({
        canvas: config.canvas,
        camera: this.viewport.camera,
        getCamera: () => this.cameraManager.getActiveCamera(),
        scene: this,
        onPointerMove: (pointer, intersections) => this.handlePointerMove(pointer, intersections),
        onClick: (intersections, event) => this.handleSceneClick(intersections, event),
        onDoubleClick: (intersections) => this.handleSceneDoubleClick(intersections),
        onKeyDown: config.onKeyDown,
        shouldInterceptEvent: (target) => !isEditableTarget(target)
      })
    );
    this.transform = this.own(
      new TransformManager({
        camera: this.viewport.camera,
        canvas: this.renderer.domElement,
        scene: this,
        selectionManager: this.selection,
        onTransformChange: (objects) => this.handleTransformChange(objects),
        onDraggingChanged: (dragging) => this.handleGizmoDragging(dragging),
        onGizmoChange: () => this.viewport.requestRender()
      })
    );
    this.editorAids.add(() => this.transform.hideAids());
    this.groupManager = this.own(
      new GroupManager({ scene: this, parentOf: this.transform.getTrueParent, childrenOf: this.transform.getDisplayChildren, edited })
    );
    this.renderModeManager = this.own(
      new RenderModeManager({
        scene: this,
        helpers: this.helpers,
        getGizmoHelper: () => this.transform.getTransformHelper(),
        renderer: this.renderer,
        getActiveCamera: () => this.cameraManager.getActiveCamera()
      })
    );
    this.viewManager = this.own(
      new ViewManager({
        edited,
        cameraManager: this.cameraManager,
        renderMode: { get: () => this.getRenderMode(), set: (mode) => this.setRenderMode(mode) },
        layers: this.layerManager,
        classes: this.classManager,
        labels: this.labelManager
      })
    );
    this.patchManager = this.own(new PatchManager(this, this.history, edited));
    this.alignManager = this.own(new AlignManager(this, this.history, edited));
    this.cloneManager = this.own(
      new CloneManager({
        scene: this,
        selection: this.selection,
        history: this.history,
        onDirty: markDrawn,
        onMoved: (moved) => this.edited(showChange.moved(moved)),
        transform: this.transform,
        onObjectsAdded: (objects) => this.patchManager.onObjectsAdded(objects),
        rigging,
        onClonesChanged: () => config.onClonesChanged?.()
      })
    );
    this.tableSetupManager = this.own(new TableSetupManager(edited));
    this.objectEdits = this.own(new ObjectEditManager(edited));
    this.settingsManager = this.own(
      new SettingsManager({ scene: this, settings: this.settings, helpers: this.helpers, showRoots: () => this.showRoots(), edited })
    );
    this.fixtureTypes = this.own(new FixtureTypeManager(this, edited));
    this.marquee = this.own(
      new MarqueeSelection({
        camera: this.viewport.camera,
        scene: this,
        canvas: config.canvas,
        events: this.events,
        onSelect: (objects, additive) => this.handleMarqueeSelect(objects, additive),
        onDraggingChanged: (dragging) => this.viewport.setControlsEnabled(!dragging, 'marquee'),
        onClearSelection: () => this.selection.clearSelection(),
        resolveSelectableAt: (clientX, clientY) => this.pickFirstSelectableAt(clientX, clientY)
      })
    );
    this.rulerTool = this.own(new RulerTool());
    this.rulerService = this.own(
      new RulerService({
        scene: this,
        rulerTool: this.rulerTool,
        canvas: config.canvas,
        cameraManager: this.cameraManager,
        layerManager: this.layerManager,
        history: this.history,
        settings: this.settings,
        events: this.events,
        viewport: this.viewport,
        markDirty: markDrawn
      })
    );
    this.configureEventExclusions();
    this.applySettings();
    this.syncActiveCameraConsumers();
    this.viewport.start();
  }

  // Runs `disposer` when the scene manager is disposed.
  register(disposer: () => void): void {
    this.teardown.register(disposer);
  }

  private own<T extends { dispose(): void }>(part: T): T {
    this.register(() => part.dispose());
    return part;
  }

  get camera() {
    return this.viewport.camera;
  }

  get renderer(): WebGLRenderer {
    return this.viewport.renderer;
  }

  // Every drawing of the scene (the view, the sketchy pass, view captures) draws the batches,
  // labels and gizmo made current for its camera: the world matrices, slots, stand-ins and
  // labels of what moved or changed since the last drawing.
  private prepareDrawing(camera: Camera): void {
    this.changeDrawing.prepare(camera);
  }

  // A drawing walks the helpers alone (grids, lights, gizmo, box, labels, and the batches and
  // stand-ins that draw the show), never the show's own objects.
  private drawnChildren(): Object3D[] {
    return (this.drawn ??= this.children.filter((child) => this.helpers.isHelper(child)));
  }

  // One frame, drawing what changed since the last.
  requestRender(): void {
    this.viewport.requestRender();
  }

  // Every batch found again and the whole show drawn anew: a new show, another render mode.
  // Nothing else asks for it; an edit says what it changed.
  rebuildDrawing(): void {
    this.partBatches.refresh();
    this.viewport.requestRender();
  }

  // The objects are drawn differently while the show stayed as it was (a model that arrived, a
  // hover highlight): the change reaches the drawing alone, whose labels read as before, and
  // no listener is told.
  drawingChanged(objects: Iterable<Object3D>): void {
    this.changeDrawing.draw(showChange.drawn(objects), { relabel: false });
  }

  // The imported models of these objects took another scale: an edit of their drawing.
  modelsRescaled(objects: Iterable<Object3D>): void {
    this.edited(showChange.drawn(objects));
  }

  // The show built anew (a load, an import): with `edit` it is an edit of the show (an import),
  // else it is drawn and told but leaves the show as saved.
  showBuilt({ edit }: { edit: boolean }): void {
    if (edit) this.edited(showChange.rebuilt());
    else this.notifyChanges(showChange.rebuilt());
  }

  holdFrames(): () => void {
    return this.viewport.holdFrames();
  }

  afterNextFrame(): Promise<void> {
    return this.viewport.afterNextFrame();
  }

  // Puts the show's settings on the helpers and the background (a new show included).
  applySettings(): void {
    this.settingsManager.apply();
    this.viewport.requestRender();
  }

  get layersList(): Object3D[] {
    return this.layerManager.getLayers();
  }

  get activeLayer(): Object3D | null {
    return this.layerManager.getActiveLayer();
  }

  createLayer(name: string, colour?: string): Object3D {
    return this.editing(() => this.layerManager.createLayer(name, colour));
  }

  setActiveLayer(uuid: string | null): void {
    this.editing(() => this.layerManager.setActiveLayer(uuid));
  }

  setLayerVisibility(uuid: string, visible: boolean): void {
    this.editing(() => this.layerManager.setVisibility(uuid, visible));
  }

  // Locking lets go of the selected objects that are now in a locked layer.
  setLayerLocked(uuid: string, locked: boolean): void {
    this.editing(() => this.layerManager.setLocked(uuid, locked));
    if (locked) {
      const selected = this.getSelectedObjects();
      const kept = selected.filter((object) => !isInLockedLayer(object, this.transform.getTrueParent));
      if (kept.length !== selected.length) this.selection.selectMultiple(kept);
    }
  }

  renameLayer(uuid: string, name: string): void {
    this.editing(() => this.layerManager.renameLayer(uuid, name));
  }

  setLayerColor(uuid: string, colour: string): void {
    this.editing(() => this.layerManager.setColor(uuid, colour));
  }

  // Selected objects of the layer leave the selection first, so that the gizmo lets go of them.
  deleteLayer(uuid: string): void {
    this.releaseSelectionIn(uuid);
    this.editing(() => {
      const layer = this.layerManager.deleteLayer(uuid);
      if (layer) this.notifyObjectsRemoved([layer]);
    });
  }

  private releaseSelectionIn(layerUuid: string): void {
    const inLayer = (object: Object3D) =>
      [...lineage(object, this.transform.getTrueParent)].some((node) => node.uuid === layerUuid);
    const selected = this.getSelectedObjects();
    const kept = selected.filter((object) => !inLayer(object));
    if (kept.length !== selected.length) this.selection.selectMultiple(kept);
  }

  get classesList(): Object3D[] {
    return this.classManager.getClasses();
  }

  createClass(name: string, colour?: string): Object3D {
    return this.editing(() => this.classManager.createClass(name, colour));
  }

  setClassVisibility(uuid: string, visible: boolean): void {
    this.editing(() => this.classManager.setVisibility(uuid, visible));
  }

  renameClass(uuid: string, name: string): void {
    this.editing(() => this.classManager.renameClass(uuid, name));
  }

  deleteClass(uuid: string): void {
    this.editing(() => this.classManager.deleteClass(uuid));
  }

  get positionsList(): Object3D[] {
    return this.positionManager.getPositions();
  }

  createPosition(name: string): Object3D {
    return this.editing(() => this.positionManager.createPosition(name));
  }

  renamePosition(uuid: string, name: string): void {
    this.editing(() => this.positionManager.renamePosition(uuid, name));
  }

  deletePosition(uuid: string): void {
    this.editing(() => this.positionManager.deletePosition(uuid));
  }

  autoCreatePositionsFromTrusses(): AutoCreateResult {
    return this.editing(() => this.positionManager.autoCreateFromTrusses());
  }

  get groupsList(): Object3D[] {
    return this.groupManager.getGroups();
  }

  createGroup(name: string, uuids: string[]): Object3D {
    const objects = this.resolveObjects(uuids);
    const { group, movedAcrossLayers } = this.editing(() => this.groupManager.createGroup(name, objects, this.activeLayer));
    if (movedAcrossLayers > 0) this.config.onNotice?.(groupMoveMessage(movedAcrossLayers, group.parent?.name));
    return group;
  }

  renameGroup(uuid: string, name: string): void {
    this.editing(() => this.groupManager.renameGroup(uuid, name));
  }

  ungroup(uuid: string): Object3D[] {
    const members = this.editing(() => this.groupManager.ungroup(uuid));
    if (members.length > 0) this.selection.selectMultiple(members);
    return members;
  }

  addToGroup(groupUuid: string, uuids: string[]): Object3D[] {
    return this.editing(() => this.groupManager.addToGroup(groupUuid, this.resolveObjects(uuids)));
  }

  removeFromGroup(groupUuid: string, uuids: string[]): Object3D[] {
    return this.editing(() => this.groupManager.removeFromGroup(groupUuid, this.resolveObjects(uuids)));
  }

  selectGroup(uuid: string): void {
    const group = this.groupManager.findGroup(uuid);
    const members = group ? this.transform.getDisplayChildren(group) : [];
    if (members.length > 0) this.selection.selectMultiple(members);
  }

  getSceneObjectCount(): number {
    return this.showRoots().length;
  }

  configureEventExclusions(): void {
    this.events.excludeObject(this.transform.getTransformHelper());
    for (const fragment of ['Grid', 'Helper', 'SelectionBoxHelper']) this.events.excludeName(fragment);
  }

  handlePointerMove(pointer: Vector2, _intersections: Intersection[]): void {
    this.viewport.updateMouseNDC(pointer);
  }

  handleSceneClick(intersections: Intersection[], event: MouseEvent): void {
    picking.handleSceneClick(this, intersections, event);
  }

  // Reaches inside groups: the innermost scene object under the pointer alone.
  handleSceneDoubleClick(intersections: Intersection[]): void {
    const object = this.pickFirstDrillable(intersections);
    if (!object) return;
    this.selection.selectObject(object);
    this.config.onDoubleClick?.(object);
  }

  pickFirstSelectable(intersections: Intersection[]): Object3D | null {
    return picking.pickFirstSelectable(this, intersections);
  }

  pickFirstDrillable(intersections: Intersection[]): Object3D | null {
    return picking.pickFirstDrillable(this, intersections);
  }

  pickFirstSelectableAt(clientX: number, clientY: number): Object3D | null {
    return this.pickFirstSelectable(this.events.intersectionsAt(clientX, clientY));
  }

  handleMarqueeSelect(objects: Object3D[], additive: boolean): void {
    picking.handleMarqueeSelect(this, objects, additive);
  }

  getSelectedObjects(): Object3D[] {
    return this.selection.getSelectedObjects();
  }

  clearSelection(): void {
    this.selection.clearSelection();
  }

  getMouseWorldPosition(): Vector3 {
    return this.viewport.getMouseWorldPosition();
  }

  // One walk for any number of uuids; each finds the first object with it, as a lookup would.
  resolveObjects(uuids: string[]): Object3D[] {
    const wanted = new Set(uuids);
    const found = new Map<string, Object3D>();
    this.traverse((node) => {
      if (wanted.has(node.uuid) && !found.has(node.uuid)) found.set(node.uuid, node);
    });
    return uuids.map((uuid) => found.get(uuid)).filter((object) => object !== undefined);
  }

  notifyObjectsRemoved(objects: Object3D[]): void {
    this.config.onObjectsRemoved?.(objects);
  }

  // Every object coloured again as the colour source and its own colours say.
  applyColors(): void {
    this.drawingChanged(this.showRoots());
  }

  private showRoots(): Object3D[] {
    return this.children.filter((child) => !this.helpers.isHelper(child));
  }

  getColorSource(): ColorSource {
    return this.settings.getColorSource();
  }

  setColorSource(source: ColorSource): void {
    this.settingsManager.setColorSource(source);
  }

  setGridSize(size: number): void {
    this.settingsManager.setGridSize(size);
  }

  setGridSpacing(spacing: number): void {
    this.settingsManager.setGridSpacing(spacing);
  }

  setGridAxisVisibility(axis: GridAxis, visible: boolean): void {
    this.settingsManager.setGridAxisVisibility(axis, visible);
  }

  setAmbientLightIntensity(intensity: number): void {
    this.settingsManager.setAmbientLightIntensity(intensity);
  }

  setBackgroundColor(colour: string): void {
    this.settingsManager.setBackgroundColor(colour);
  }

  // The universes the patch drawer shows.
  setUniverseCount(count: number): void {
    this.settingsManager.setUniverseCount(count);
  }

  getBackgroundColor(): string {
    return this.settingsManager.getBackgroundColor();
  }

  toggleGrids(): void {
    this.helpers.toggleGrids();
    this.viewport.requestRender();
  }

  getRenderMode(): RenderMode {
    return this.renderModeManager.get();
  }

  // Another mode gives every material another look: the batches are found again. The same
  // mode again leaves every look as it was.
  setRenderMode(mode: RenderMode): void {
    const before = this.renderModeManager.get();
    this.renderModeManager.set(mode);
    if (this.renderModeManager.get() !== before) this.rebuildDrawing();
    else this.viewport.requestRender();
  }

  applyRenderModeTo(object: Object3D): void {
    this.renderModeManager.applyTo(object);
    this.drawingChanged([object]);
  }

  get activePostEffect(): PostEffect | null {
    return this.renderModeManager.getActiveEffect();
  }

  // Labels for every fixture and truss of the whole scene, or only for the changed objects.
  refreshLabels(changed?: Iterable<Object3D>): void {
    this.labelManager.refresh(changed);
  }

  toggleLabels(): boolean {
    return this.labelManager.toggle();
  }

  setCameraProjection(projection: Projection): void {
    this.cameraManager.setProjection(projection);
    this.syncActiveCameraConsumers();
  }

  getCameraProjection(): Projection {
    return this.cameraManager.getProjection();
  }

  syncActiveCameraConsumers(): void {
    const camera = this.cameraManager.getActiveCamera();
    this.events.setCamera(camera);
    this.transform.setCamera(camera);
    this.marquee.setCamera(camera);
    this.renderModeManager.setActiveCamera(camera);
  }

  setCameraView(view: StandardView): void {
    this.cameraManager.setView(view);
  }

  focusOnSelection(): void {
    const selected = this.getSelectedObjects();
    if (selected.length > 0) this.cameraManager.focusOn(selected);
  }

  getCameraPosition(): Vector3 {
    return this.cameraManager.getPosition();
  }

  get camerasList(): CameraPreset[] {
    return this.cameraManager.getCameras();
  }

  saveCamera(name: string): CameraPreset {
    return this.cameraManager.saveCamera(name, this.getCameraProjection(), this.getRenderMode());
  }

  overwriteCamera(id: string): void {
    this.editing(() => this.cameraManager.overwriteCamera(id, this.getCameraProjection(), this.getRenderMode()));
  }

  importCameraPresets(presets: CameraPreset[]): CameraPreset[] {
    return this.cameraManager.importPresets(presets);
  }

  recallCamera(id: string): CameraPreset | null {
    const preset = this.cameraManager.recallCamera(id);
    if (preset) this.syncActiveCameraConsumers();
    return preset;
  }

  saveView(name: string): SavedView {
    return this.editing(() => this.viewManager.capture(name));
  }

  overwriteView(id: string): void {
    this.editing(() => this.viewManager.overwrite(id));
  }

  recallView(id: string): void {
    this.editing(() => this.viewManager.recall(id));
    this.syncActiveCameraConsumers();
  }

  setViewLabels(id: string, config: LabelConfig): void {
    this.editing(() => this.viewManager.setLabels(id, config));
  }

  // The state the show was left in; restoring it is no change of the show, but it is drawn
  // and told as one.
  recallLastViewState(view: SavedView): void {
    this.gatherChanges(() => this.viewManager.recallSnapshot(view), { edit: false, always: true });
    this.syncActiveCameraConsumers();
  }

  get activeViewId(): string | null {
    return this.viewManager.getActiveViewId();
  }

  createRulerFromSpec(spec: RulerSpec): Object3D {
    return this.rulerService.createFromSpec(spec);
  }

  startRulerMode(plane: RulerPlane): void {
    this.rulerService.startInteractive(plane);
  }

  stopRulerMode(): void {
    this.rulerService.stopInteractive();
  }

  get toolMode(): RulerToolMode {
    return this.rulerService.toolMode;
  }

  setViewLocked(locked: boolean): void {
    this.viewport.setControlsEnabled(!locked, 'viewLock');
  }

  setTransformMode(mode: TransformMode): void {
    this.transform.setMode(mode);
  }

  getTransformMode(): TransformMode {
    return this.transform.getMode();
  }

  align(axis: AlignAxis, reference: AlignReference): void {
    this.alignManager.align(axis, reference);
  }

  // Every step of a gizmo drag.
  handleTransformChange(objects: Object3D[]): void {
    this.riggingManager.syncFromTransformedObjects(objects);
    this.riggingManager.slideAlong(objects);
    this.gizmoStep = showChange.moved(objects);
    this.edited(this.gizmoStep);
    this.config.onTransformChange?.(objects);
  }

  // The position an object stands at: its truss's when it is rigged.
  getEffectivePositionUuid(object: Object3D): string | undefined {
    return this.riggingManager.getInheritedPositionUuid(object);
  }

  handleGizmoDragging(dragging: boolean): void {
    this.viewport.setControlsEnabled(!dragging, 'gizmoDrag');
    if (!dragging) this.events.suppressNextClickEvent();
  }

  loadShow(path: string): Promise<unknown> {
    return this.files.loadFromJSON(path);
  }

  // To the show's own file, or through the save dialog for a show never saved.
  saveShow(document: ShowDocument, options?: SaveOptions): Promise<SaveOutcome> {
    return this.files.save(document, options);
  }

  // A copy through the save dialog; answers its path and leaves the show's own file current.
  saveShowAs(document: ShowDocument, showId?: string): Promise<string | null> {
    return this.files.saveCopy(document, showId);
  }

  getCurrentFilePath(): string | null {
    return this.files.getCurrentFilePath();
  }

  hasUnsavedChanges(): boolean {
    return this.files.hasUnsavedChanges();
  }

  markClean(): void {
    this.files.markClean();
  }

  get changeListeners(): Set<ShowChangeListener> {
    return this.changes.listeners;
  }

  subscribeToChanges(listener: ShowChangeListener): () => void {
    return this.changes.subscribe(listener);
  }

  // Draws the change and tells every listener of it, once the edit it is part of is done.
  notifyChanges(change: ShowChange = showChange.records()): void {
    this.changes.notify(change);
  }

  // Runs an edit made of several steps as one change (see ChangePath.gather).
  gatherChanges<T>(run: () => T, options?: { edit?: boolean; always?: boolean }): T {
    return this.changes.gather(run, options);
  }

  // An operation of this surface: what its manager changed, told once; one that changed
  // nothing (an unknown uuid) still marks the show dirty.
  private editing<T>(operation: () => T): T {
    return this.gatherChanges(operation, { always: true });
  }

  // What the managers say an edit changed.
  private edited(change: ShowChange): void {
    this.changes.edited(change);
  }

  // The selection lets go of what left the scene and the drawing takes the change, before the
  // listeners hear it and before the frame that draws it.
  private beforeListeners(change: ShowChange): void {
    if (!onlyMoved(change)) this.releaseDeparted();
    this.changeDrawing.draw(change, { followSelection: change !== this.gizmoStep });
  }

  // However an object left the scene (removed, an undone copy, a deleted layer), it leaves
  // the selection.
  private releaseDeparted(): void {
    const selected = this.getSelectedObjects();
    const kept = selected.filter((object) => isWithin(object, this));
    if (kept.length !== selected.length) this.selection.selectMultiple(kept);
  }

  syncViewportSize(): void {
    this.viewport.syncSize();
  }

  dispose(): void {
    this.teardown.dispose();
    this.changes.clear();
    disposeObject3D(this);
    this.clear();
    clearFixtureTemplates();
    GDTF3DService.clearModelCache();
  }
}
