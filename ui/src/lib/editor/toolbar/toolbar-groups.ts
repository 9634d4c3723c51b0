import type { Component } from 'svelte';
import { FileOutput, FileText, Keyboard, LogOut, Move3d, Rotate3d, Save, SaveAll, Scale3d } from '@lucide/svelte';
import type { AlignAxis, AlignReference } from '../commands/align';
import type { MirrorDirection, MirrorPivot } from '../managers/clone-manager';
import type { TransformMode } from '../managers/transform-manager';

// An action shows either an icon of the icon set or a short text badge.
export interface ToolbarAction {
  id: string;
  label: string;
  icon?: Component;
  text?: string;
  tooltip: string;
  onClick: () => void;
}

export interface ToolbarGroup {
  id: string;
  label: string;
  actions: ToolbarAction[];
}

export interface ToolbarHandlers {
  onSave: () => void;
  onSaveAs: () => void;
  // The export and technical-file actions exist only when their handlers are given.
  onExportMVR?: () => void;
  onExit: () => void;
  onOpenTechnicalFile?: () => void;
  onSetTransformMode: (mode: TransformMode) => void;
  onAlign: (axis: AlignAxis, reference: AlignReference) => void;
  onLinearArray: () => void;
  onArcArray: () => void;
  mirrorPivotMode: MirrorPivot;
  onToggleMirrorPivot: () => void;
  onMirror: (direction: MirrorDirection) => void;
  onOpenShortcutHelp: () => void;
}

const ALIGN: [AlignAxis, AlignReference, string, string, string][] = [
  ['x', 'min', 'Align Left', '⊢X', 'Align selection to minimum X'],
  ['x', 'center', 'Center X', '↔X', 'Center selection on X axis'],
  ['x', 'max', 'Align Right', 'X⊣', 'Align selection to maximum X'],
  ['y', 'min', 'Align Bottom', '⊢Y', 'Align selection to minimum Y (floor)'],
  ['y', 'center', 'Center Y', '↕Y', 'Center selection on Y axis'],
  ['y', 'max', 'Align Top', 'Y⊣', 'Align selection to maximum Y'],
  ['z', 'min', 'Align Near', '⊢Z', 'Align selection to minimum Z'],
  ['z', 'center', 'Center Z', '↔Z', 'Center selection on Z axis'],
  ['z', 'max', 'Align Far', 'Z⊣', 'Align selection to maximum Z']
];

const MIRRORS: Record<MirrorPivot, [MirrorDirection, string, string][]> = {
  extremity: [
    ['x+', "Mirror beyond the selection's +X edge", 'X+'],
    ['x-', "Mirror beyond the selection's −X edge", 'X−'],
    ['y+', 'Mirror above the selection (+Y edge)', 'Y+'],
    ['y-', 'Mirror below the selection (−Y edge)', 'Y−'],
    ['z+', "Mirror beyond the selection's +Z edge", 'Z+'],
    ['z-', "Mirror beyond the selection's −Z edge", 'Z−']
  ],
  center: [
    ['x+', 'Mirror across the selection centre on X', 'X'],
    ['y+', 'Mirror across the selection centre on Y', 'Y'],
    ['z+', 'Mirror across the selection centre on Z', 'Z']
  ]
};

const PIVOT_TOOLTIP =
  'Mirror pivot — Extremity: plane on the selection edge, clones land flush beside. Center: plane through the selection centre. Click to switch.';

function fileActions(handlers: ToolbarHandlers): ToolbarAction[] {
  const actions: ToolbarAction[] = [
    { id: 'save-scene', label: 'Save', icon: Save, tooltip: 'Save scene (Ctrl+S)', onClick: handlers.onSave },
    { id: 'save-as-scene', label: 'Save As', icon: SaveAll, tooltip: 'Save as a new show (Ctrl+Shift+S)', onClick: handlers.onSaveAs }
  ];
  if (handlers.onExportMVR) {
    actions.push({ id: 'export-mvr', label: 'Export MVR', icon: FileOutput, tooltip: 'Export to MVR 1.6 file', onClick: handlers.onExportMVR });
  }
  if (handlers.onOpenTechnicalFile) {
    actions.push({
      id: 'open-technical-file',
      label: 'Technical File',
      icon: FileText,
      tooltip: 'Open Technical File editor',
      onClick: handlers.onOpenTechnicalFile
    });
  }
  actions.push({ id: 'quit-editor', label: 'Exit', icon: LogOut, tooltip: 'Exit editor (Ctrl+Q)', onClick: handlers.onExit });
  return actions;
}

function mirrorActions(handlers: ToolbarHandlers): ToolbarAction[] {
  const centre = handlers.mirrorPivotMode === 'center';
  const pivot: ToolbarAction = {
    id: 'mirror-pivot',
    label: centre ? 'Pivot: Center' : 'Pivot: Extremity',
    text: centre ? 'CTR' : 'EDGE',
    tooltip: PIVOT_TOOLTIP,
    onClick: handlers.onToggleMirrorPivot
  };
  return [
    pivot,
    ...MIRRORS[handlers.mirrorPivotMode].map(([direction, label, text]) => ({
      id: `mirror-${direction}`,
      label,
      text,
      tooltip: `${label} — copies position only — orientation and focus are preserved`,
      onClick: () => handlers.onMirror(direction)
    }))
  ];
}

// The ribbon's six groups, plain data built from the page's handlers.
export function buildToolbarGroups(handlers: ToolbarHandlers): ToolbarGroup[] {
  const mode = (id: string, label: string, icon: Component, tooltip: string, value: TransformMode): ToolbarAction => ({
    id,
    label,
    icon,
    tooltip,
    onClick: () => handlers.onSetTransformMode(value)
  });
  return [
    { id: 'file-actions', label: 'File', actions: fileActions(handlers) },
    {
      id: 'transform-actions',
      label: 'Transform',
      actions: [
        mode('translate-mode', 'Move', Move3d, 'Translate mode (T)', 'translate'),
        mode('rotate-mode', 'Rotate', Rotate3d, 'Rotate mode (R)', 'rotate'),
        mode('scale-mode', 'Scale', Scale3d, 'Scale mode (S)', 'scale')
      ]
    },
    {
      id: 'align-actions',
      label: 'Align',
      actions: ALIGN.map(([axis, reference, label, text, tooltip]) => ({
        id: `align-${axis}-${reference}`,
        label,
        text,
        tooltip,
        onClick: () => handlers.onAlign(axis, reference)
      }))
    },
    {
      id: 'array-actions',
      label: 'Array',
      actions: [
        {
          id: 'array-linear',
          label: 'Linear Array',
          text: 'LIN',
          tooltip: 'Create a linear array of the selection along an axis',
          onClick: handlers.onLinearArray
        },
        { id: 'array-arc', label: 'Arc Array', text: 'ARC', tooltip: 'Create an arc/circular array of the selection', onClick: handlers.onArcArray }
      ]
    },
    { id: 'mirror-actions', label: 'Mirror', actions: mirrorActions(handlers) },
    {
      id: 'help-actions',
      label: 'Help',
      actions: [
        { id: 'keyboard-shortcuts', label: 'Keyboard Shortcuts', icon: Keyboard, tooltip: 'Show all keyboard shortcuts', onClick: handlers.onOpenShortcutHelp }
      ]
    }
  ];
}

// A click on a group's button opens its list, or closes it when it is the open one.
export function toggledGroup(openGroupId: string | null, clickedId: string): string | null {
  return openGroupId === clickedId ? null : clickedId;
}
