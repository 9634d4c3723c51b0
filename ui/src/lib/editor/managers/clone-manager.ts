import { Manager } from './manager';

// Copies of the selection.
export class CloneManager extends Manager {}
