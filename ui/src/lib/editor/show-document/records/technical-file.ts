// The technical file as a show stores it: A4 pages of placed blocks, in millimetres.
export interface BlockRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface ViewportImageConfig {
  viewId: string | null;
  viewName: string | null;
}

export interface SceneTableConfig {
  setupId: string | null;
  setupName: string | null;
  fontSize?: number;
}

export interface LegendBlockConfig {
  showLayers: boolean;
  showClasses?: boolean;
  showFixtureTypes: boolean;
  showUniverses: boolean;
  showFixtureImages?: boolean;
  showPowerSummary?: boolean;
  fontSize?: number;
}

export type TextFontSize = 'small' | 'normal' | 'large';
export type TextAlign = 'left' | 'center' | 'right';

export interface TextRun {
  text: string;
  bold?: true;
  italic?: true;
}

export interface TextParagraph {
  runs: TextRun[];
  fontSize: TextFontSize;
  align: TextAlign;
}

export interface TextFieldConfig {
  paragraphs: TextParagraph[];
}

export interface BlockConfigs {
  'viewport-image': ViewportImageConfig;
  'scene-table': SceneTableConfig;
  legend: LegendBlockConfig;
  'text-field': TextFieldConfig;
}

export type BlockType = keyof BlockConfigs;

export interface TechnicalFileBlock<T extends BlockType = BlockType> {
  id: string;
  type: T;
  rect: BlockRect;
  config: BlockConfigs[T];
}

export interface TechnicalFilePage {
  id: string;
  // In drawing order: a later block lies over an earlier one.
  blocks: TechnicalFileBlock[];
}

export interface TechnicalFileState {
  pages: TechnicalFilePage[];
}
