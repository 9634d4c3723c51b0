import type { UndoableCommand } from '../commands/undoable-command';

const MAX_HISTORY = 100;

// Runs one step of the history (a command done, undone or redone) whole; the scene manager
// tells the changes the step's commands report as one.
export type HistoryStep = (step: () => void) => void;

// The undo history of the object tools. A command the history runs (do, redo) owns the
// commands it runs or records while it executes: they are taken back with it and never touch
// either stack, so a redone copy whose fixture is patched again keeps the redo side.
export class CommandHistory {
  readonly maxHistory = MAX_HISTORY;
  undoStack: UndoableCommand[] = [];
  redoStack: UndoableCommand[] = [];
  private readonly nestedSteps = new WeakMap<UndoableCommand, UndoableCommand[]>();
  private running: UndoableCommand[] | null = null;

  constructor(private readonly step: HistoryStep = (run) => run()) {}

  do(command: UndoableCommand): void {
    if (this.running) {
      command.execute();
      this.running.push(command);
      return;
    }
    this.step(() => this.run(command));
    this.push(command);
  }

  // For a change the caller has already applied.
  record(command: UndoableCommand): void {
    if (this.running) this.running.push(command);
    else this.push(command);
  }

  // Applies a command the history does not own, then records it: the commands it runs while it
  // executes (the automatic patches of new copies) are stacked before it, each its own step.
  // All of it is told as one change.
  applyAndRecord(command: UndoableCommand): void {
    this.step(() => {
      command.execute();
      this.record(command);
    });
  }

  undo(): boolean {
    const command = this.undoStack.pop();
    if (!command) return false;
    this.step(() => this.takeBack(command));
    this.redoStack.push(command);
    return true;
  }

  redo(): boolean {
    const command = this.redoStack.pop();
    if (!command) return false;
    this.step(() => this.run(command));
    this.undoStack.push(command);
    return true;
  }

  canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  clear(): void {
    this.undoStack = [];
    this.redoStack = [];
  }

  // Executes the command, collecting the commands it runs; when it throws, those are taken back.
  private run(command: UndoableCommand): void {
    const outer = this.running;
    const nested: UndoableCommand[] = [];
    this.running = nested;
    try {
      command.execute();
    } catch (error) {
      this.running = outer;
      undoAll(nested);
      throw error;
    }
    this.running = outer;
    this.nestedSteps.set(command, nested);
  }

  private takeBack(command: UndoableCommand): void {
    undoAll(this.nestedSteps.get(command) ?? []);
    command.undo();
  }

  private push(command: UndoableCommand): void {
    this.undoStack.push(command);
    if (this.undoStack.length > this.maxHistory) this.undoStack.shift();
    this.redoStack = [];
  }
}

function undoAll(commands: UndoableCommand[]): void {
  for (const command of [...commands].reverse()) command.undo();
}
