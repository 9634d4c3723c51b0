import type { BlockConfigs, BlockType, TextParagraph } from '../show-document/records/technical-file';

export const emptyParagraph = (): TextParagraph => ({ runs: [{ text: '' }], fontSize: 'normal', align: 'left' });

// The configuration a new block of each type gets.
export function defaultBlockConfig<T extends BlockType>(type: T): BlockConfigs[T] {
  const configs: { [K in BlockType]: () => BlockConfigs[K] } = {
    'viewport-image': () => ({ viewId: null, viewName: null }),
    'scene-table': () => ({ setupId: null, setupName: null }),
    legend: () => ({
      showLayers: true,
      showClasses: false,
      showFixtureTypes: true,
      showUniverses: true,
      showFixtureImages: false,
      showPowerSummary: false
    }),
    'text-field': () => ({ paragraphs: [emptyParagraph()] })
  };
  return configs[type]();
}

// The choices of the add-block dialog, in its order.
export const blockChoices: readonly { type: BlockType; title: string; description: string }[] = [
  { type: 'viewport-image', title: 'Viewport Image', description: 'Capture of the 3D scene' },
  { type: 'scene-table', title: 'Scene Table', description: 'Fixture list with columns' },
  { type: 'text-field', title: 'Text Field', description: 'Free text or title' },
  { type: 'legend', title: 'Legend', description: 'Layer / class color key' }
];
