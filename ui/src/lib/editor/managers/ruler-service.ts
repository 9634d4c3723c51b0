import type { Camera, Object3D, Vector3 } from 'three';
import { buildRuler, rulerRecordFromSpec, rulerGroupOf, type RulerPlane, type RulerSpec } from '$lib/services/rulers';
import { CreateRulerCommand } from '../commands';
import type { StandardView } from './camera-manager';
import { MVRSceneObject } from '../scene-model';
import type { UndoableCommand } from '../commands/undoable-command';
import { Manager } from './manager';
import type { RulerTool } from './ruler-tool';

export type RulerToolMode = 'normal' | 'ruler';

export const MEASUREMENT_LAYER = 'measurement';
export const MEASUREMENT_LAYER_COLOR = '#FFD700';

export interface RulerServiceOptions {
  scene: Object3D;
  rulerTool: RulerTool;
  canvas: HTMLCanvasElement;
  cameraManager: { setView(view: StandardView): void; getActiveCamera(): Camera };
  layerManager: { getLayers(): Object3D[]; createLayer(name: string, colour?: string): Object3D };
  history: { do(command: UndoableCommand): void };
  settings: { getRulerTickSpacing(): number; setRulerTickSpacing(value: number): void };
  events: { suspend(): void; resume(): void };
  viewport: { setControlsEnabled(enabled: boolean, reason: 'ruler'): void };
  markDirty: (changed: readonly Object3D[]) => void;
}

const VIEW_OF_PLANE: Record<RulerPlane, StandardView> = { xz: 'top', xy: 'front', yz: 'side' };

const newRulerObject = () => new MVRSceneObject(`Ruler_${Date.now()}`);

// Rulers in the scene: made from the form's values or by two clicks, each created
// through the undo history in the layer "measurement".
export class RulerService extends Manager {
  private mode: RulerToolMode = 'normal';

  constructor(private readonly options: RulerServiceOptions) {
    super();
  }

  get toolMode(): RulerToolMode {
    return this.mode;
  }

  createFromSpec(spec: RulerSpec): Object3D {
    const ruler = newRulerObject();
    const record = rulerRecordFromSpec(spec);
    ruler.userData.kalverin = record;
    ruler.add(rulerGroupOf(record));
    this.commitRuler(ruler);
    this.options.settings.setRulerTickSpacing(spec.majorTickSpacing);
    return ruler;
  }

  startInteractive(plane: RulerPlane): void {
    if (this.mode === 'ruler') return;
    const { cameraManager, rulerTool, canvas, settings } = this.options;
    cameraManager.setView(VIEW_OF_PLANE[plane] ?? 'top');
    this.enterMode();
    const spacing = settings.getRulerTickSpacing();
    rulerTool.activate(
      plane,
      cameraManager.getActiveCamera(),
      canvas,
      (start, end, planeName) => {
        this.leaveMode();
        this.buildInteractiveRuler(start, end, planeName, spacing);
      },
      () => this.leaveMode()
    );
  }

  stopInteractive(): void {
    if (this.mode !== 'ruler') return;
    this.options.rulerTool.deactivate();
    this.leaveMode();
  }

  buildInteractiveRuler(start: Vector3, end: Vector3, plane: RulerPlane, tickSpacing: number): Object3D {
    const ruler = newRulerObject();
    ruler.userData.kalverin = {
      isRuler: true,
      plane,
      startPoint: start.toArray(),
      endPoint: end.toArray(),
      length: Math.round(start.distanceTo(end) * 1000) / 1000,
      tickSpacing
    };
    ruler.add(buildRuler(start, end, plane, tickSpacing, 0, 0));
    this.commitRuler(ruler);
    return ruler;
  }

  commitRuler(ruler: Object3D): void {
    const layer = this.getOrCreateMeasurementLayer();
    this.options.history.do(new CreateRulerCommand(ruler, layer, this.options.markDirty));
  }

  getOrCreateMeasurementLayer(): Object3D {
    const { layerManager } = this.options;
    return (
      layerManager.getLayers().find((layer) => layer.name === MEASUREMENT_LAYER) ??
      layerManager.createLayer(MEASUREMENT_LAYER, MEASUREMENT_LAYER_COLOR)
    );
  }

  private enterMode(): void {
    this.options.viewport.setControlsEnabled(false, 'ruler');
    this.options.events.suspend();
    this.mode = 'ruler';
  }

  private leaveMode(): void {
    this.options.viewport.setControlsEnabled(true, 'ruler');
    this.options.events.resume();
    this.mode = 'normal';
  }
}
