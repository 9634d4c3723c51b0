// The records that `export_mvr` reads: the show as a tree of plain objects and the files to embed.
import type { ExportedMvrFields } from '$lib/editor/scene-model/mvr-fields';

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

export interface VideoSourceRecord {
  value: string;
  linkedGeometry: string;
  type?: string;
}

// An element kept from a read MVR file, written back as it was.
export interface KeptXmlRecord {
  name: string;
  xml: string;
}

export interface ProjectionRecord {
  source: string;
  scaleHandling?: string;
}

// A fixture always names its type, mode and ID, with null for none.
type FixtureNamed = 'gdtfSpec' | 'gdtfMode' | 'fixtureID';

export interface MvrData extends Omit<ExportedMvrFields, FixtureNamed> {
  type: string;
  uuid: string;
  name: string;
  matrix: string;
  children: MvrData[];
  gdtfSpec?: string | null;
  gdtfMode?: string | null;
  fixtureID?: string | null;
  layerColor?: string;
  length?: number;
  addresses?: MvrAddress[];
  color?: MvrColor;
  geometries?: GeometryPart[];
  geometryFile?: string;
  sources?: VideoSourceRecord[];
  projections?: ProjectionRecord[];
  kept?: KeptXmlRecord[];
  // The record of a shape the program draws itself, as JSON text.
  drawnRecord?: string;
}

// A position or a class: what objects link to by uuid.
export interface NamedEntry {
  uuid: string;
  name: string;
}

export interface ShowData {
  name: string;
  objects: MvrData[];
  positions: NamedEntry[];
  classes: NamedEntry[];
  kept: KeptXmlRecord[];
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
  // What of the show the archive does not hold, one text per object or field.
  notWritten?: string[];
}

// Archive name → source path; a name set again keeps its place and takes the new path.
export type EmbedMap = Map<string, string>;
