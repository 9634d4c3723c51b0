import { Manager } from './manager';

// The show's groups.
export class GroupManager extends Manager {}
