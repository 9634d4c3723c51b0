import { newUuid } from '../scene-model/uuid';
import { copySetup, type TableSetup } from '../show-document/records/table-setups';
import { Manager } from './manager';

// The show's saved table setups, in saving order. It marks nothing; callers do.
export class TableSetupManager extends Manager {
  private setups: TableSetup[] = [];

  get savedSetups(): readonly TableSetup[] {
    return this.setups;
  }

  // A copy under a fresh id; saving the same setup twice stores two records.
  save(setup: TableSetup): TableSetup {
    const stored = { ...copySetup(setup), id: newUuid() };
    this.setups.push(stored);
    return stored;
  }

  recall(id: string): TableSetup | null {
    return this.setups.find((setup) => setup.id === id) ?? null;
  }

  rename(id: string, name: string): void {
    const setup = this.recall(id);
    if (setup) setup.name = name;
  }

  delete(id: string): void {
    this.setups = this.setups.filter((setup) => setup.id !== id);
  }

  toJSON(): TableSetup[] {
    return this.setups.map((setup) => ({ ...setup }));
  }

  fromJSON(list: TableSetup[]): void {
    this.setups = list.map((setup) => ({ ...setup }));
  }
}
