import type { Object3D } from 'three';

// What a command's creator hears at the end of each run and each undo: the objects it
// changed. The creator knows what kind of change the command makes and marks the show dirty
// with it.
export type OnDirty = (changed: Object3D[]) => void;

// One change of the show that the undo history can take back and apply again.
export interface UndoableCommand {
  label: string;
  execute(): void;
  undo(): void;
}
