import { Manager } from './manager';

// The show's layers and the active layer.
export class LayerManager extends Manager {}
