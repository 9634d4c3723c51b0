// The question a save asks when the show's file changed on disk since the editor loaded or
// last wrote it: nothing is written until it is answered.
export type ChangedFileChoice = 'overwrite' | 'copy' | 'reload';

export class ChangedFileQuestion {
  // The file asked about while the question is open.
  fileName = $state<string | null>(null);
  #answer: ((choice: ChangedFileChoice | null) => void) | null = null;

  // Resolves with the user's choice, or null when they close the question.
  ask(fileName: string): Promise<ChangedFileChoice | null> {
    this.answer(null);
    this.fileName = fileName;
    return new Promise((resolve) => (this.#answer = resolve));
  }

  answer(choice: ChangedFileChoice | null): void {
    const resolve = this.#answer;
    this.#answer = null;
    this.fileName = null;
    resolve?.(choice);
  }
}
