import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandHistory } from './command-history';
import type { UndoableCommand } from '../commands/undoable-command';
import { handleHistoryKey } from './history-keys';

// A command that adds its label to a shared list and takes it out again.
class Step implements UndoableCommand {
  constructor(
    readonly label: string,
    private readonly state: string[],
    private readonly during: () => void = () => {}
  ) {}
  execute() {
    this.state.push(this.label);
    this.during();
  }
  undo() {
    this.state.splice(this.state.lastIndexOf(this.label), 1);
  }
}

function failing(label: string, state: string[], during: () => void = () => {}): UndoableCommand {
  return {
    label,
    execute() {
      during();
      state.push(label);
      throw new Error(`${label} failed`);
    },
    undo() {
      state.pop();
    }
  };
}

const labels = (commands: UndoableCommand[]) => commands.map((command) => command.label);

describe('command history', () => {
  it('keeps the newest 100 commands: the 101st drops the oldest', () => {
    const state: string[] = [];
    const history = new CommandHistory();
    for (let i = 1; i <= 101; i++) history.do(new Step(`c${i}`, state));
    let undone = 0;
    while (history.undo()) undone++;
    expect(undone).toBe(100);
    expect(state).toEqual(['c1']);
    expect(history.canUndo()).toBe(false);
  });

  it.each([
    ['do', (h: CommandHistory, s: string[]) => h.do(new Step('new', s)), ['a', 'new']],
    ['record', (h: CommandHistory, s: string[]) => h.record(new Step('new', s)), ['a']]
  ])('%s after an undo ends redo', (_name, push, expected) => {
    const state: string[] = [];
    const history = new CommandHistory();
    history.do(new Step('a', state));
    history.do(new Step('b', state));
    history.undo();
    push(history, state);
    expect(state).toEqual(expected);
    expect([history.canRedo(), history.redo()]).toEqual([false, false]);
    expect(labels(history.undoStack)).toEqual(['a', 'new']);
  });

  it('undo takes the newest back, redo applies it again, empty sides report false', () => {
    const state: string[] = [];
    const history = new CommandHistory();
    expect([history.undo(), history.redo()]).toEqual([false, false]);
    history.do(new Step('a', state));
    history.do(new Step('b', state));
    expect([history.undo(), state]).toEqual([true, ['a']]);
    expect([history.undo(), state]).toEqual([true, []]);
    expect(labels(history.redoStack)).toEqual(['b', 'a']);
    expect([history.redo(), state]).toEqual([true, ['a']]);
    expect([history.canUndo(), history.canRedo()]).toEqual([true, true]);
    history.clear();
    expect([history.canUndo(), history.canRedo()]).toEqual([false, false]);
  });

  it('a command that throws in do is not stacked and leaves redo as it was', () => {
    const state: string[] = [];
    const history = new CommandHistory();
    history.do(new Step('a', state));
    history.undo();
    expect(() => history.do(failing('bad', state))).toThrow('bad failed');
    expect(labels(history.undoStack)).toEqual([]);
    expect(labels(history.redoStack)).toEqual(['a']);
  });

  it('a command that throws on redo is dropped from both sides', () => {
    const state: string[] = [];
    const history = new CommandHistory();
    let fail = false;
    const flaky: UndoableCommand = { label: 'flaky', execute: () => { if (fail) throw new Error('no'); }, undo: () => {} };
    history.do(new Step('a', state));
    history.do(flaky);
    history.undo();
    fail = true;
    expect(() => history.redo()).toThrow('no');
    expect([labels(history.undoStack), labels(history.redoStack)]).toEqual([['a'], []]);
  });

  it.each([
    ['run', (h: CommandHistory, s: string[]) => h.do(new Step('patch', s))],
    ['recorded', (h: CommandHistory, s: string[]) => {
      const step = new Step('patch', s);
      step.execute();
      h.record(step);
    }]
  ])('steps %s by a redone command belong to it and keep the redo side', (_name, nested) => {
    const state: string[] = [];
    const history = new CommandHistory();
    let patchOnAdd = false;
    const clone = new Step('clone', state, () => patchOnAdd && nested(history, state));
    history.do(clone);
    history.do(new Step('b', state));
    history.undo();
    history.undo();
    patchOnAdd = true;
    history.redo();
    expect(state).toEqual(['clone', 'patch']);
    expect(labels(history.redoStack)).toEqual(['b']);
    expect(history.redo()).toBe(true);
    expect(labels(history.undoStack)).toEqual(['clone', 'b']);
    history.undo();
    history.undo();
    expect(state).toEqual([]);
  });

  it('a command applied and recorded leaves the commands it runs stacked before it, each its own step, told as one', () => {
    const state: string[] = [];
    let depth = 0;
    let told = 0;
    const history = new CommandHistory((run) => {
      if (depth++ === 0) told++;
      try {
        run();
      } finally {
        depth--;
      }
    });
    // Like copies whose unpatched fixtures are patched as they are added: only the first time.
    const unpatched = ['patch 1', 'patch 2'];
    const copies = new Step('copies', state, () => unpatched.splice(0).forEach((label) => history.do(new Step(label, state))));
    history.do(new Step('a', state));
    history.undo();
    history.applyAndRecord(copies);
    expect([state, labels(history.undoStack), labels(history.redoStack), told]).toEqual([
      ['copies', 'patch 1', 'patch 2'],
      ['patch 1', 'patch 2', 'copies'],
      [],
      3
    ]);
    history.undo();
    expect(state).toEqual(['patch 1', 'patch 2']);
    history.undo();
    expect(state).toEqual(['patch 1']);
    history.redo();
    history.redo();
    expect([state, labels(history.undoStack), labels(history.redoStack)]).toEqual([
      ['patch 1', 'patch 2', 'copies'],
      ['patch 1', 'patch 2', 'copies'],
      []
    ]);
  });

  it('steps run by a command that then throws are taken back', () => {
    const state: string[] = [];
    const history = new CommandHistory();
    expect(() => history.do(failing('outer', state, () => history.do(new Step('inner', state))))).toThrow();
    expect(state).toEqual(['outer']);
    expect(labels(history.undoStack)).toEqual([]);
  });
});

describe('history keys', () => {
  afterEach(() => vi.unstubAllGlobals());

  class FakeElement {
    isContentEditable = false;
    contentEditable = 'inherit';
    constructor(readonly tagName: string) {}
  }

  function press(init: { key: string; ctrlKey?: boolean; metaKey?: boolean; shiftKey?: boolean }, target: unknown = null) {
    return { shiftKey: false, ctrlKey: false, metaKey: false, ...init, target, preventDefault: vi.fn() } as unknown as KeyboardEvent & {
      preventDefault: ReturnType<typeof vi.fn>;
    };
  }

  // A history with "Set address 2.17" to undo and "Batch set Function (3)" to redo.
  function historyOfTwo(): CommandHistory {
    const state: string[] = [];
    const history = new CommandHistory();
    history.do(new Step('Set address 2.17', state));
    history.do(new Step('Batch set Function (3)', state));
    history.undo();
    return history;
  }

  it.each([
    [{ key: 'z', ctrlKey: true }, 'undo', 'Undo: Set address 2.17'],
    [{ key: 'z', metaKey: true }, 'undo', 'Undo: Set address 2.17'],
    [{ key: 'Z', ctrlKey: true, shiftKey: true }, 'redo', 'Redo: Batch set Function (3)'],
    [{ key: 'y', ctrlKey: true }, 'redo', 'Redo: Batch set Function (3)'],
    [{ key: 'Y', metaKey: true }, 'redo', 'Redo: Batch set Function (3)'],
    [{ key: 'z' }, 'none', null],
    [{ key: 'y', shiftKey: true }, 'none', null],
    [{ key: 'x', ctrlKey: true }, 'none', null]
  ])('%j: %s, telling %s', (init, expected, text) => {
    const history = historyOfTwo();
    const undo = vi.spyOn(history, 'undo');
    const redo = vi.spyOn(history, 'redo');
    const told = vi.fn();
    const event = press(init);
    expect(handleHistoryKey(event, history, told)).toBe(expected !== 'none');
    expect([undo.mock.calls.length, redo.mock.calls.length]).toEqual([
      expected === 'undo' ? 1 : 0,
      expected === 'redo' ? 1 : 0
    ]);
    expect(event.preventDefault).toHaveBeenCalledTimes(expected === 'none' ? 0 : 1);
    expect(told.mock.calls).toEqual(text ? [[text]] : []);
  });

  it('Ctrl+Z and Ctrl+Y on an empty side are taken and tell nothing', () => {
    const history = new CommandHistory();
    const told = vi.fn();
    expect([handleHistoryKey(press({ key: 'z', ctrlKey: true }), history, told), handleHistoryKey(press({ key: 'y', ctrlKey: true }), history, told)]).toEqual([true, true]);
    expect(told).not.toHaveBeenCalled();
  });

  it.each([
    ['an input', new FakeElement('INPUT'), false],
    ['a text area', new FakeElement('TEXTAREA'), false],
    ['a select', new FakeElement('SELECT'), false],
    ['a content-editable element', Object.assign(new FakeElement('DIV'), { isContentEditable: true }), false],
    ['an element marked contenteditable', Object.assign(new FakeElement('DIV'), { contentEditable: 'true' }), false],
    ['a canvas', new FakeElement('CANVAS'), true],
    ['something that is not an element', { tagName: 'INPUT' }, true]
  ])('Ctrl+Z aimed at %s is taken: %s', (_name, target, taken) => {
    vi.stubGlobal('HTMLElement', FakeElement);
    const history = new CommandHistory();
    expect(handleHistoryKey(press({ key: 'z', ctrlKey: true }, target), history, () => {})).toBe(taken);
  });
});
