import { Manager } from './manager';

// Rulers placed in the scene.
export class RulerService extends Manager {}
