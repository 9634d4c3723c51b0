import { Manager } from './manager';

export type TableSetup = Record<string, unknown> & { id: string; name: string };

// The scene table's saved setups.
export class TableSetupManager extends Manager {
  private setups: TableSetup[] = [];

  get savedSetups(): readonly TableSetup[] {
    return this.setups;
  }

  toJSON(): TableSetup[] {
    return this.setups.map((setup) => structuredClone(setup));
  }

  fromJSON(list: TableSetup[]): void {
    this.setups = list.map((setup) => structuredClone(setup));
  }
}
