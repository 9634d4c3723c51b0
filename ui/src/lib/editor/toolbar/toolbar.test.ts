import { describe, expect, it, vi } from 'vitest';
import { arcArguments, arrayCountProblem, canApplyArc, canApplyLinear, defaultArrayForm, type ArrayForm } from './array-form';
import { shortcutRows } from './shortcut-rows';
import { buildToolbarGroups, toggledGroup, type ToolbarHandlers } from './toolbar-groups';

function handlers(overrides: Partial<ToolbarHandlers> = {}): ToolbarHandlers {
  return {
    onSave: vi.fn(),
    onSaveAs: vi.fn(),
    onExportMVR: vi.fn(),
    onExit: vi.fn(),
    onOpenTechnicalFile: vi.fn(),
    onSetTransformMode: vi.fn(),
    onAlign: vi.fn(),
    onLinearArray: vi.fn(),
    onArcArray: vi.fn(),
    mirrorPivotMode: 'extremity',
    onToggleMirrorPivot: vi.fn(),
    onMirror: vi.fn(),
    onOpenShortcutHelp: vi.fn(),
    ...overrides
  };
}

const group = (groups: ReturnType<typeof buildToolbarGroups>, id: string) => groups.find((g) => g.id === id)!;
const action = (groups: ReturnType<typeof buildToolbarGroups>, groupId: string, actionId: string) =>
  group(groups, groupId).actions.find((a) => a.id === actionId)!;

describe('toolbar groups', () => {
  it('come in the order File, Transform, Align, Array, Mirror, Help, every action with an icon or a badge', () => {
    const groups = buildToolbarGroups(handlers());
    expect(groups.map((g) => [g.id, g.label])).toEqual([
      ['file-actions', 'File'],
      ['transform-actions', 'Transform'],
      ['align-actions', 'Align'],
      ['array-actions', 'Array'],
      ['mirror-actions', 'Mirror'],
      ['help-actions', 'Help']
    ]);
    expect(group(groups, 'file-actions').actions.map((a) => a.id)).toEqual([
      'save-scene',
      'save-as-scene',
      'export-mvr',
      'open-technical-file',
      'quit-editor'
    ]);
    for (const a of groups.flatMap((g) => g.actions)) expect(Boolean(a.icon) !== Boolean(a.text)).toBe(true);
  });

  it('leave out the export and technical-file actions without their handlers', () => {
    const groups = buildToolbarGroups(handlers({ onExportMVR: undefined, onOpenTechnicalFile: undefined }));
    expect(group(groups, 'file-actions').actions.map((a) => a.label)).toEqual(['Save', 'Save As', 'Exit']);
  });

  it.each([
    ['file-actions', 'save-scene', 'onSave', []],
    ['file-actions', 'save-as-scene', 'onSaveAs', []],
    ['file-actions', 'export-mvr', 'onExportMVR', []],
    ['file-actions', 'open-technical-file', 'onOpenTechnicalFile', []],
    ['file-actions', 'quit-editor', 'onExit', []],
    ['transform-actions', 'rotate-mode', 'onSetTransformMode', ['rotate']],
    ['transform-actions', 'scale-mode', 'onSetTransformMode', ['scale']],
    ['align-actions', 'align-x-min', 'onAlign', ['x', 'min']],
    ['align-actions', 'align-y-center', 'onAlign', ['y', 'center']],
    ['align-actions', 'align-z-max', 'onAlign', ['z', 'max']],
    ['array-actions', 'array-linear', 'onLinearArray', []],
    ['array-actions', 'array-arc', 'onArcArray', []],
    ['mirror-actions', 'mirror-pivot', 'onToggleMirrorPivot', []],
    ['mirror-actions', 'mirror-y-', 'onMirror', ['y-']],
    ['help-actions', 'keyboard-shortcuts', 'onOpenShortcutHelp', []]
  ] as const)('%s %s calls %s with %j', (groupId, actionId, handler, args) => {
    const given = handlers();
    action(buildToolbarGroups(given), groupId, actionId).onClick();
    expect(given[handler]).toHaveBeenCalledWith(...args);
  });

  it('show the align badges with their turnstile and arrow characters', () => {
    const badges = group(buildToolbarGroups(handlers()), 'align-actions').actions.map((a) => a.text);
    expect(badges).toEqual(['\u22a2X', '\u2194X', 'X\u22a3', '\u22a2Y', '\u2195Y', 'Y\u22a3', '\u22a2Z', '\u2194Z', 'Z\u22a3']);
    expect(action(buildToolbarGroups(handlers()), 'align-actions', 'align-y-min').tooltip).toBe('Align selection to minimum Y (floor)');
  });

  it('offer six edge mirrors, or three centre mirrors after switching the pivot', () => {
    const edge = group(buildToolbarGroups(handlers()), 'mirror-actions').actions;
    expect(edge.map((a) => [a.id, a.text])).toEqual([
      ['mirror-pivot', 'EDGE'],
      ['mirror-x+', 'X+'],
      ['mirror-x-', 'X\u2212'],
      ['mirror-y+', 'Y+'],
      ['mirror-y-', 'Y\u2212'],
      ['mirror-z+', 'Z+'],
      ['mirror-z-', 'Z\u2212']
    ]);
    expect(edge[0].label).toBe('Pivot: Extremity');
    expect(edge[2]).toMatchObject({
      label: "Mirror beyond the selection's \u2212X edge",
      tooltip: "Mirror beyond the selection's \u2212X edge — copies position only — orientation and focus are preserved"
    });
    const centre = group(buildToolbarGroups(handlers({ mirrorPivotMode: 'center' })), 'mirror-actions').actions;
    expect(centre.map((a) => [a.id, a.label, a.text])).toEqual([
      ['mirror-pivot', 'Pivot: Center', 'CTR'],
      ['mirror-x+', 'Mirror across the selection centre on X', 'X'],
      ['mirror-y+', 'Mirror across the selection centre on Y', 'Y'],
      ['mirror-z+', 'Mirror across the selection centre on Z', 'Z']
    ]);
  });

  it('open one list at a time: a second click closes, another group switches', () => {
    expect(toggledGroup(null, 'file-actions')).toBe('file-actions');
    expect(toggledGroup('file-actions', 'file-actions')).toBeNull();
    expect(toggledGroup('file-actions', 'align-actions')).toBe('align-actions');
  });
});

describe('shortcut help', () => {
  it('lists the twelve drawers by hot key, then the fixed keys', () => {
    const labels = ['Scene', 'Layers', 'Classes', 'Positions', 'Groups', 'Patch', 'Fixtures', 'Properties', 'Library', 'View', 'Info', 'Technical File'];
    const rows = shortcutRows(labels.map((label) => ({ id: label, label })));
    expect(rows.slice(0, 12).map((row) => row.key)).toEqual(['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'Shift+1', 'Shift+2']);
    expect(rows[11]).toEqual({ key: 'Shift+2', description: 'Open / toggle Technical File drawer', scope: 'Drawer' });
    expect(rows.slice(12).map((row) => row.key)).toEqual(['L', '[', ']', '?', 'T', 'R', 'S', 'A', 'Del / Backspace', 'Escape', 'Ctrl + S', 'Ctrl + Shift + S']);
    expect(rows.at(-1)).toEqual({ key: 'Ctrl + Shift + S', description: 'Save as new show', scope: 'Global' });
  });
});

describe('array form', () => {
  const form = (changes: Partial<ArrayForm>): ArrayForm => ({ ...defaultArrayForm(), ...changes });

  // A count of 150 (or 10,000) was once passed on, and the editor froze making every copy.
  it.each([
    [{}, 1, true],
    [{ linearCount: 1 }, 1, false],
    [{ linearCount: undefined }, 1, false],
    [{ linearCount: 100 }, 10, true],
    [{ linearCount: 150 }, 1, false],
    [{ linearCount: 10000 }, 1, false],
    [{ linearCount: 100 }, 11, false],
    [{ linearSpacing: 0 }, 1, false],
    [{ linearSpacing: -1 }, 1, false],
    [{ linearSpacing: undefined }, 1, false]
  ])('linear %j of %i selected can be applied: %s', (changes, selected, enabled) => {
    expect(canApplyLinear(form(changes), selected)).toBe(enabled);
  });

  it.each([
    [{}, true],
    [{ arcCount: 1 }, false],
    [{ arcCount: 101 }, false],
    [{ arcRadius: 0 }, false],
    [{ arcRadius: undefined }, false],
    [{ arcStart: undefined, arcEnd: undefined }, true]
  ])('arc %j can be applied: %s', (changes, enabled) => {
    expect(canApplyArc(form(changes), 1)).toBe(enabled);
  });

  it('says why a count is refused', () => {
    expect(arrayCountProblem(10000, 1)).toBe('Total copies can be at most 100.');
    expect(arrayCountProblem(100, 11)).toBe('11 selected × 99 copies would make 1089 new objects; at most 1000 at once.');
    expect([arrayCountProblem(100, 10), arrayCountProblem(undefined, 50)]).toEqual([null, null]);
  });

  it('passes the arc angles in radians, an empty angle as 0', () => {
    expect(arcArguments(form({ arcCount: 4, arcStart: 0, arcEnd: 360 }))).toEqual(['xz', 4, 3, 0, 2 * Math.PI]);
    expect(arcArguments(form({ arcPlane: 'yz', arcStart: undefined, arcEnd: 90 }))).toEqual(['yz', 4, 3, 0, Math.PI / 2]);
  });
});
