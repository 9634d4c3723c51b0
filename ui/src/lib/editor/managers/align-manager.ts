import type { Object3D } from 'three';
import { AlignCommand, worldBox, type AlignAxis, type AlignReference } from '../commands';
import type { CommandHistory } from './command-history';
import { Manager } from './manager';
import { showChange, type ShowChange } from './show-change';

// What the alignment needs of the scene manager.
export interface AlignScene {
  getSelectedObjects(): Object3D[];
}

// Lines up the selection on one world axis through one undoable command. Objects without
// geometry have no box to line up and are left where they are.
export class AlignManager extends Manager {
  constructor(
    private readonly scene: AlignScene,
    private readonly history: CommandHistory,
    private readonly edited: (change: ShowChange) => void = () => {}
  ) {
    super();
  }

  align(axis: AlignAxis, reference: AlignReference): void {
    const objects = this.scene.getSelectedObjects().filter((object) => !worldBox([object]).isEmpty());
    if (objects.length < 2) return;
    this.history.do(new AlignCommand(objects, axis, reference, (moved) => this.edited(showChange.moved(moved))));
  }
}
