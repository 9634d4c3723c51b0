import type { Component } from 'svelte';
import type { LegendBlockConfig, SceneTableConfig } from '../show-document/records/technical-file';
import LegendBlock from './LegendBlock.svelte';
import SceneTableBlock from './SceneTableBlock.svelte';

export interface DataBlockProps<C> {
  config: C;
  scale: number;
  onConfigChange: (config: C) => void;
  onPopoverChange: (open: boolean) => void;
}

interface DataBlockComponents {
  'scene-table': Component<DataBlockProps<SceneTableConfig>>;
  legend: Component<DataBlockProps<LegendBlockConfig>>;
}

// The components that draw the show's data into a block, on the page and in the PDF.
export const dataBlockComponents: DataBlockComponents = { 'scene-table': SceneTableBlock, legend: LegendBlock };
