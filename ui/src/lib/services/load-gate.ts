// At most `limit` holders at a time; the others wait in arrival order.
export class LoadGate {
  active = 0;
  readonly waiters: (() => void)[] = [];

  constructor(readonly limit: number) {}

  acquire(): Promise<void> {
    if (this.active < this.limit) {
      this.active += 1;
      return Promise.resolve();
    }
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  // The freed slot passes straight to the longest waiter.
  release(): void {
    const next = this.waiters.shift();
    if (next) next();
    else this.active -= 1;
  }
}
