interface FailureRecord {
  reason: string;
  attempts: number;
  reportedReason?: string;
}

const MAX_ATTEMPTS = 3;

// Model loads that failed, by load key: a key is tried at most three times until cleared,
// and each distinct reason is reported once.
export class ModelLoadFailureTracker {
  readonly failures = new Map<string, FailureRecord>();

  shouldAttempt(key: string): boolean {
    return (this.failures.get(key)?.attempts ?? 0) < MAX_ATTEMPTS;
  }

  // True when this reason has not been reported for the key yet.
  recordFailure(key: string, reason: string): boolean {
    const record = this.failures.get(key) ?? { reason, attempts: 0 };
    record.reason = reason;
    record.attempts += 1;
    this.failures.set(key, record);
    if (record.reportedReason === reason) return false;
    record.reportedReason = reason;
    return true;
  }

  recordSuccess(key: string): void {
    this.failures.delete(key);
  }

  hasGivenUp(key: string): boolean {
    return !this.shouldAttempt(key);
  }

  getReason(key: string): string | undefined {
    return this.failures.get(key)?.reason;
  }

  clear(): void {
    this.failures.clear();
  }
}

export const modelLoadFailures = new ModelLoadFailureTracker();
