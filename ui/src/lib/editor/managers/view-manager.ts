import { Manager } from './manager';

// Saved views.
export class ViewManager extends Manager {}
