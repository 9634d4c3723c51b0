// Saved views: a camera, the layers' and classes' states and the label setup at capture.
import type { CameraPreset } from './cameras';
import type { LabelConfig } from './labels';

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
