// The records that `export_mvr` reads: the show as a tree of plain objects and the files to embed.
export interface MvrColor {
  x: number;
  y: number;
  Y: number;
}

export interface MvrAddress {
  universe: number;
  address: number;
  breakId?: number;
}

export interface GeometryPart {
  fileName: string;
  matrix?: string;
}

export interface MvrData {
  type: string;
  uuid: string;
  name: string;
  matrix: string;
  children: MvrData[];
  classing?: string;
  layerColor?: string;
  length?: number;
  gdtfSpec?: string | null;
  gdtfMode?: string | null;
  fixtureID?: string | null;
  fixtureIDNumeric?: number;
  addresses?: MvrAddress[];
  unitNumber?: number;
  focus?: string;
  mvrPosition?: string;
  color?: MvrColor;
  dmxInvertPan?: boolean;
  dmxInvertTilt?: boolean;
  geometries?: GeometryPart[];
  geometryFile?: string;
}

export interface PositionEntry {
  uuid: string;
  name: string;
}

export interface ShowData {
  name: string;
  objects: MvrData[];
  positions: PositionEntry[];
}

export interface EmbedEntry {
  archiveName: string;
  sourcePath: string;
}

export interface ExportMvrResult {
  success: boolean;
  filePath: string | null;
  missingGdtf: string[];
  error: string | null;
}

// Archive name → source path; a name set again keeps its place and takes the new path.
export type EmbedMap = Map<string, string>;
