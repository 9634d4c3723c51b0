// Camera presets as a show stores them; saved views hold one as their camera.
export type Projection = 'perspective' | 'orthographic';
export type RenderMode = 'normal' | 'wireframe' | 'xray' | 'sketchy';

export interface XYZ {
  x: number;
  y: number;
  z: number;
}

export interface CameraPreset {
  id: string;
  name: string;
  position: XYZ;
  target: XYZ;
  zoom: number;
  projection: Projection;
  renderMode: RenderMode;
}
