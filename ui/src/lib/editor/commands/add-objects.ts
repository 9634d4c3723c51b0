import type { Object3D } from 'three';
import type { UndoableCommand } from './undoable-command';

export interface AddHooks {
  onObjectsAdded?: (objects: readonly Object3D[]) => void;
  onClonesChanged?: () => void;
}

// Objects added under their parents, then handed to onObjectsAdded all at once; undo takes them
// out again without disposing them. Both ways onDirty hears the objects.
class AddObjectsCommand implements UndoableCommand {
  constructor(
    readonly label: string,
    private readonly objects: Object3D[],
    private readonly parents: Object3D[],
    private readonly onDirty: (changed: Object3D[]) => void,
    private readonly hooks: AddHooks = {}
  ) {}

  execute(): void {
    this.objects.forEach((object, i) => this.parents[i].add(object));
    this.hooks.onObjectsAdded?.(this.objects);
    this.onDirty(this.objects);
    this.hooks.onClonesChanged?.();
  }

  undo(): void {
    for (const object of this.objects) object.removeFromParent();
    this.onDirty(this.objects);
  }
}

export class DuplicateCommand extends AddObjectsCommand {
  constructor(clones: Object3D[], parents: Object3D[], onDirty: (changed: Object3D[]) => void, onObjectsAdded?: (objects: readonly Object3D[]) => void) {
    super(`Duplicate ${clones.length} object(s)`, clones, parents, onDirty, { onObjectsAdded });
  }
}

export class CreateRulerCommand extends AddObjectsCommand {
  constructor(ruler: Object3D, layer: Object3D, onDirty: (changed: Object3D[]) => void) {
    super('Create ruler', [ruler], [layer], onDirty);
  }
}

// The array and mirror tools' copies: "<kind> (<n> copies)", patched again as they come back.
class CopiesCommand extends AddObjectsCommand {
  protected static readonly kind: string = '';

  constructor(
    clones: Object3D[],
    parents: Object3D[],
    onDirty: (changed: Object3D[]) => void,
    onObjectsAdded?: (objects: readonly Object3D[]) => void,
    onClonesChanged?: () => void
  ) {
    const kind = (new.target as typeof CopiesCommand).kind;
    super(`${kind} (${clones.length} copies)`, clones, parents, onDirty, { onObjectsAdded, onClonesChanged });
  }
}

export class LinearArrayCommand extends CopiesCommand {
  protected static override readonly kind = 'Linear array';
}

export class ArcArrayCommand extends CopiesCommand {
  protected static override readonly kind = 'Arc array';
}

export class MirrorCommand extends CopiesCommand {
  protected static override readonly kind = 'Mirror';
}
