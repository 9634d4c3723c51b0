import { newUuid } from '../scene-model/uuid';
import { copySetup, type TableSetup } from '../show-document/records/table-setups';
import { Manager } from './manager';
import { showChange, type ShowChange } from './show-change';

// The show's saved table setups, in saving order; `edited` hears of each save, rename and
// delete. A record is never changed in place: a renamed setup is a new record, so every list
// that shows the setups sees the rename.
export class TableSetupManager extends Manager {
  private setups: TableSetup[] = [];

  constructor(private readonly edited: (change: ShowChange) => void = () => {}) {
    super();
  }

  get savedSetups(): readonly TableSetup[] {
    return this.setups;
  }

  // A copy under a fresh id; saving the same setup twice stores two records.
  save(setup: TableSetup): TableSetup {
    const stored = { ...copySetup(setup), id: newUuid() };
    this.setups.push(stored);
    this.edited(showChange.records());
    return stored;
  }

  recall(id: string): TableSetup | null {
    return this.setups.find((setup) => setup.id === id) ?? null;
  }

  rename(id: string, name: string): void {
    const setup = this.recall(id);
    if (!setup || setup.name === name) return;
    this.setups = this.setups.map((stored) => (stored === setup ? { ...setup, name } : stored));
    this.edited(showChange.records());
  }

  delete(id: string): void {
    if (!this.recall(id)) return;
    this.setups = this.setups.filter((setup) => setup.id !== id);
    this.edited(showChange.records());
  }

  toJSON(): TableSetup[] {
    return this.setups.map((setup) => ({ ...setup }));
  }

  fromJSON(list: TableSetup[]): void {
    this.setups = list.map((setup) => ({ ...setup }));
  }
}
