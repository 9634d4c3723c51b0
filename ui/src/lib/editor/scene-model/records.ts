// Plain records carried by scene-object nodes.
export interface XyY {
  x: number;
  y: number;
  Y: number;
}

export interface DmxAddress {
  break: number;
  universe: number;
  address: number;
}

export interface VideoSource {
  value: string;
  linkedGeometry: string;
  // As an imported file gave it; a source without one is a file.
  type?: string;
}

// A copy of a source, with its type only when it has one.
export const videoSourceCopy = ({ value, linkedGeometry, type }: VideoSource): VideoSource =>
  type === undefined ? { value, linkedGeometry } : { value, linkedGeometry, type };

export interface Projection {
  source: string;
  scaleHandling: string;
}

export interface FixturePhysical {
  weight: number | null;
  legHeight: number | null;
  power: number | null;
  powerFactor: number | null;
  connectors: string[];
}

export type Vector3Tuple = [number, number, number];

export interface RiggingRecord {
  trussUuid: string;
  localPosition: Vector3Tuple;
  localRotation: Vector3Tuple;
}

export type NodeRecord = Record<string, unknown>;
