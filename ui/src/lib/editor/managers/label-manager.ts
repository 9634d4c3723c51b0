import { Manager } from './manager';

// The 3D labels.
export class LabelManager extends Manager {}
