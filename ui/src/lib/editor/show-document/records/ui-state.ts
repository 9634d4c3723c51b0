export interface UIStateRecord {
  drawers: Record<string, boolean>;
  modals: Record<string, unknown>;
}

// Which drawers are open and the modals' saved values, kept with the show.
export class UIState {
  private drawers = new Map<string, boolean>();
  private modals: Record<string, unknown> = {};

  setDrawer(id: string, open: boolean): void {
    this.drawers.set(id, open);
  }

  openExclusive(id: string): void {
    for (const known of this.drawers.keys()) this.drawers.set(known, false);
    this.drawers.set(id, true);
  }

  getOpenDrawerId(): string | null {
    for (const [id, open] of this.drawers) if (open) return id;
    return null;
  }

  toJSON(): UIStateRecord {
    return { drawers: Object.fromEntries(this.drawers), modals: { ...this.modals } };
  }

  fromJSON(record: Partial<UIStateRecord>): void {
    this.drawers = new Map(Object.entries(record.drawers ?? {}));
    this.modals = { ...record.modals };
  }
}
