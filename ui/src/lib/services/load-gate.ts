// A fixed number of slots, handed out in arrival order.
export interface LoadGate {
  run<T>(task: () => Promise<T>): Promise<T>;
}

export function createLoadGate(slots: number): LoadGate {
  let busy = 0;
  const waiting: (() => void)[] = [];
  const acquire = (): Promise<void> => {
    if (busy < slots) {
      busy += 1;
      return Promise.resolve();
    }
    return new Promise((resolve) => waiting.push(resolve));
  };
  const release = (): void => {
    const next = waiting.shift();
    if (next) next();
    else busy -= 1;
  };
  return {
    async run(task) {
      await acquire();
      try {
        return await task();
      } finally {
        release();
      }
    }
  };
}
