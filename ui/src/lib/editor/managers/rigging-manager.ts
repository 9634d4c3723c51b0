import { Manager } from './manager';

// Objects rigged on trusses.
export class RiggingManager extends Manager {}
