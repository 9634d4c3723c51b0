import { Manager } from './manager';

// Alignment of the selection.
export class AlignManager extends Manager {}
