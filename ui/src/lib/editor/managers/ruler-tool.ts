import { Manager } from './manager';

// The ruler drawing tool.
export class RulerTool extends Manager {}
