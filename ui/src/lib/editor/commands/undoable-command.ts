// One change of the show that the undo history can take back and apply again.
export interface UndoableCommand {
  label: string;
  execute(): void;
  undo(): void;
}
