import { GatheredChanges, showChange, type ShowChange, type ShowChangeListener } from '../managers/show-change';

export interface ChangePathOptions {
  // Sets the unsaved flag and hands the change back to `notify`.
  markDirty: (change: ShowChange) => void;
  // What happens to a change before the listeners hear it (the selection, the drawing).
  beforeListeners: (change: ShowChange) => void;
}

// What a gathering of changes has heard so far, and whether any of them was an edit.
interface Gathered {
  changes: GatheredChanges;
  edit: boolean;
}

// The one road of the show's changes: an owner's edit marks the show dirty, a change that is
// no edit is only told; inside a gathering every change waits to be told as one, when it ends.
export class ChangePath {
  readonly listeners = new Set<ShowChangeListener>();
  private gathered: Gathered | null = null;

  constructor(private readonly options: ChangePathOptions) {}

  subscribe(listener: ShowChangeListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Draws the change and tells every listener of it, once the edit it is part of is done.
  notify(change: ShowChange): void {
    if (this.gathered) this.gathered.changes.add(change);
    else this.deliver(change);
  }

  // What an owner says its edit changed.
  edited(change: ShowChange): void {
    if (!this.gathered) {
      this.options.markDirty(change);
      return;
    }
    this.gathered.edit = true;
    this.gathered.changes.add(change);
  }

  // Runs an edit made of several steps (a command, a manager operation that calls others),
  // telling what they changed as one change when it is done; inside another gathering it is
  // part of that one. With `edit: false` the steps' changes are drawn and told but do not mark
  // the show dirty (a view put back as it was, a picture taken); with `always`, the run is told
  // as a change of the show even when no step said it changed anything.
  gather<T>(run: () => T, { edit = true, always = false } = {}): T {
    const outer = this.gathered;
    const gathered: Gathered = outer ?? { changes: new GatheredChanges(), edit: false };
    if (always) gathered.edit ||= edit;
    if (outer) return run();
    this.gathered = gathered;
    try {
      return run();
    } finally {
      this.gathered = null;
      const change = gathered.changes.merged() ?? (always ? showChange.records() : null);
      if (change && gathered.edit && edit) this.options.markDirty(change);
      else if (change) this.deliver(change);
    }
  }

  clear(): void {
    this.listeners.clear();
  }

  private deliver(change: ShowChange): void {
    this.options.beforeListeners(change);
    for (const listener of [...this.listeners]) listener(change);
  }
}
