import type { Object3D } from 'three';
import type { UndoableCommand } from '../commands/undoable-command';
import { MVR_FIELDS } from '../scene-model/mvr-fields';
import { Manager } from './manager';
import type { ShowChange } from './show-change';

type Fields = Record<string, unknown>;

// What an edit of an object's own fields can change of it, read before and after the edit:
// where it stands, how it is drawn, and what it stores.
interface FieldState {
  readonly place: readonly number[];
  readonly look: readonly unknown[];
  readonly stored: readonly unknown[];
}

const valueKey = (value: unknown): unknown => (value !== null && typeof value === 'object' ? JSON.stringify(value) : value);

function fieldState(object: Object3D): FieldState {
  const fields = object as unknown as Fields;
  const { position: p, quaternion: q, scale: s } = object;
  return {
    place: [p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z],
    // Colour, visibility, the layer and class that colour it, the model (a fixture's type and
    // mode, a truss's length).
    look: [object.visible, object.parent, fields.classing, valueKey(fields.color), object.userData.layerColor, fields.gdtfSpec, fields.gdtfMode, fields.length],
    stored: [object.name, valueKey(fields.addresses), ...MVR_FIELDS.map(({ field }) => fields[field])]
  };
}

const same = (a: readonly unknown[], b: readonly unknown[]) => a.every((value, index) => Object.is(value, b[index]));

// Edits of the objects' own fields, made by a card, a cell, a menu or a command of the history:
// whoever writes them, the edit is told as what it changed of each object, so the same edit
// says the same change whichever way it is made.
export class ObjectEditManager extends Manager {
  constructor(private readonly edited: (change: ShowChange) => void) {
    super();
  }

  // Runs `write`, which sets fields of the objects, and tells what it changed of them; an edit
  // that changed nothing tells nothing.
  edit<T>(objects: readonly Object3D[], write: () => T): T {
    const before = objects.map(fieldState);
    const result = write();
    this.report(objects, before);
    return result;
  }

  // A command of the history over the objects' fields, built with the onDirty it calls at the
  // end of each run: every run (do, undo, redo) tells what it changed of them.
  command(objects: readonly Object3D[], build: (onDirty: () => void) => UndoableCommand): UndoableCommand {
    let before: FieldState[] = [];
    const command = build(() => this.report(objects, before));
    const run = (step: () => void) => () => {
      before = objects.map(fieldState);
      step();
    };
    return { label: command.label, execute: run(() => command.execute()), undo: run(() => command.undo()) };
  }

  private report(objects: readonly Object3D[], before: readonly FieldState[]): void {
    const moved: Object3D[] = [];
    const drawn: Object3D[] = [];
    const stored: Object3D[] = [];
    objects.forEach((object, index) => {
      const was = before[index];
      const now = fieldState(object);
      if (!same(was.place, now.place)) moved.push(object);
      if (!same(was.look, now.look)) drawn.push(object);
      else if (!same(was.stored, now.stored)) stored.push(object);
    });
    if (moved.length + drawn.length + stored.length === 0) return;
    this.edited({ moved, drawn, stored, records: false, rebuilt: false });
  }
}
