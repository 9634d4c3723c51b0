// The simplified fixture-type document that `parse_gdtf_file` answers, as the front end reads it.

// A position as text brace groups, or as a list of rows.
export type GdtfPosition = string | unknown[] | null | undefined;

export interface GdtfModelRecord {
  name: string;
  length: number | null;
  width: number | null;
  height: number | null;
  primitiveType: string;
  file: string;
}

export interface GdtfWiringNode {
  name?: string;
  electricalPayLoad?: number | null;
  cosPhi?: number | null;
}

export interface GdtfReferenceNode {
  name?: string;
  geometry?: string;
  position?: GdtfPosition;
}

export interface GdtfDocumentNode {
  name?: string;
  type?: string;
  model?: string;
  position?: GdtfPosition;
  geometries?: GdtfDocumentNode[];
  geometryReferences?: GdtfReferenceNode[];
  axes?: GdtfDocumentNode[];
  beams?: GdtfDocumentNode[];
  wiringObjects?: GdtfWiringNode[];
}

export interface GdtfDocumentMode {
  name?: string;
  geometry?: string;
  channelCount?: number | null;
}

export interface GdtfAttributeRecord {
  name: string;
  pretty: string;
  feature: string;
  physicalUnit: string;
  color?: string;
}

export interface GdtfWheelRecord {
  name: string;
  slots: { name: string; color: string }[];
}

export interface GdtfPhysicalDescriptions {
  properties?: { weight?: number | null; legHeight?: number | { value?: number } | null } | null;
  connectors?: { name?: string; Name?: string }[];
}

export interface GdtfDocumentFixtureType {
  name?: string;
  shortName?: string;
  longName?: string;
  description?: string;
  manufacturer?: string;
  fixtureTypeID?: string;
  models?: { models?: GdtfModelRecord[] };
  geometries?: { geometries?: GdtfDocumentNode[] };
  dmxModes?: { dmxModes?: GdtfDocumentMode[] };
  attributeDefinitions?: { attributes?: GdtfAttributeRecord[] };
  wheels?: { wheels?: GdtfWheelRecord[] };
  physicalDescriptions?: GdtfPhysicalDescriptions | null;
}

export interface SimplifiedGdtfDocument {
  dataVersion?: string;
  fixtureType?: GdtfDocumentFixtureType;
}
