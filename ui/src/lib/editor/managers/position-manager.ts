import { Manager } from './manager';

// The show's positions.
export class PositionManager extends Manager {}
