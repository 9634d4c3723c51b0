export interface UndoableCommand {
  label: string;
  execute(): void;
  undo(): void;
}

// The undo history of the object tools.
export class CommandHistory {
  private undoStack: UndoableCommand[] = [];
  private redoStack: UndoableCommand[] = [];

  clear(): void {
    this.undoStack = [];
    this.redoStack = [];
  }
}
