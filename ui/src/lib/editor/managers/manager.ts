// An editor manager: each teardown is registered as its set-up happens; dispose() runs them.
export class Manager {
  private readonly disposers: (() => void)[] = [];

  register(disposer: () => void): void {
    this.disposers.push(disposer);
  }

  dispose(): void {
    for (const disposer of this.disposers.splice(0).reverse()) disposer();
  }
}
