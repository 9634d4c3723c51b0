import type { Component } from 'svelte';
import type { LegendBlockConfig, SceneTableConfig } from '$lib/services/technical-file';

export interface DataBlockProps<C> {
  config: C;
  scale: number;
  onConfigChange: (config: C) => void;
  onPopoverChange: (open: boolean) => void;
}

interface DataBlockComponents {
  'scene-table'?: Component<DataBlockProps<SceneTableConfig>>;
  legend?: Component<DataBlockProps<LegendBlockConfig>>;
}

// The components that draw the show's data into a block, on the page and in the PDF; a
// block whose type has none shows its type name.
export const dataBlockComponents: DataBlockComponents = {};

