import { Manager } from './manager';

// DMX patch and fixture-ID numbering.
export class PatchManager extends Manager {}
