import { Manager } from './manager';

// The scene table's setups.
export class TableSetupManager extends Manager {}
