import type { UndoableCommand } from './undoable-command';

// Several commands as one undo step under one label: they run in order and are taken back in
// reverse, each part telling its own change; the history tells them as one. onDirty hears the
// end of the whole. When a part throws, the parts already run are taken back and the error goes on.
export class CompoundCommand implements UndoableCommand {
  constructor(
    readonly label: string,
    private readonly parts: readonly UndoableCommand[],
    private readonly onDirty: () => void = () => {}
  ) {}

  execute(): void {
    let done = 0;
    try {
      for (const part of this.parts) {
        part.execute();
        done++;
      }
    } catch (error) {
      for (let i = done - 1; i >= 0; i--) this.parts[i].undo();
      throw error;
    }
    this.onDirty();
  }

  undo(): void {
    for (let i = this.parts.length - 1; i >= 0; i--) this.parts[i].undo();
    this.onDirty();
  }
}
