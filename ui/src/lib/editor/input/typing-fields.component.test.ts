import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Component } from 'svelte';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import CameraPresetRow from '../drawers/view/CameraPresetRow.svelte';
import GroupsDrawer from '../organise/GroupsDrawer.svelte';
import { CLASS_LIST, LAYER_LIST, POSITION_LIST } from '../organise/organiser-kinds';
import OrganiserList from '../organise/OrganiserList.svelte';
import { handleEditorKeyDown } from '../page/editor-keys';
import { editorKeyTargets } from '../testing/editor-key-targets';
import { isEditableTarget } from './editable-target';

let shell: ShellDouble | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

const entry = { uuid: 'u1', name: 'Front', color: '#4f8ef7', visible: true, locked: false };
const preset = { id: 'c1', name: 'Wide', position: { x: 0, y: 0, z: 5 }, target: { x: 0, y: 0, z: 0 }, zoom: 1, projection: 'perspective', renderMode: 'normal' };

// Each drawer with one item, every callback a spy; `opens` is the button that opens the field.
const fields: [string, unknown, Record<string, unknown>, string][] = [
  ['a new layer', OrganiserList, { kind: LAYER_LIST, items: [entry], activeId: 'u1' }, '+ Layer'],
  ['a renamed layer', OrganiserList, { kind: LAYER_LIST, items: [entry], activeId: 'u1' }, 'Rename layer'],
  ['a new class', OrganiserList, { kind: CLASS_LIST, items: [entry] }, '+ Class'],
  ['a renamed class', OrganiserList, { kind: CLASS_LIST, items: [entry] }, 'Rename class'],
  ['a new position', OrganiserList, { kind: POSITION_LIST, items: [entry] }, '+ Position'],
  ['a renamed position', OrganiserList, { kind: POSITION_LIST, items: [entry] }, 'Rename position'],
  ['a renamed group', GroupsDrawer, { groups: [{ ...entry, memberCount: 2 }], selectionCount: 0 }, 'Rename group'],
  ['a renamed camera', CameraPresetRow, { preset, selected: false }, 'Rename']
];

const CALLBACKS = ['onSetActive', 'onToggleVisibility', 'onToggleLock', 'onRename', 'onChangeColor', 'onDelete', 'onCreate', 'onAutoCreate', 'onCreateFromSelection', 'onSelectGroup', 'onUngroup', 'onRecall', 'onOverwrite'];
const handlers = () => Object.fromEntries(CALLBACKS.map((name) => [name, vi.fn()]));

describe('fields that open for typing', () => {
  it.each(fields)('the name field of %s takes the focus, and what is typed stays in it', async (_case, drawer, props, opens) => {
    shell = installShellDouble({ commands: { read_user_library: () => ({ success: true, content: null, error: null }) } });
    render(drawer as Component<Record<string, unknown>>, { ...handlers(), ...props });
    const user = userEvent.setup();
    await user.click(screen.getAllByRole('button', { name: opens })[0]);
    await vi.waitFor(() => expect(document.activeElement?.tagName).toBe('INPUT'));
    const field = document.activeElement as HTMLInputElement;
    expect(field.type).toBe('text');
    const keys = editorKeyTargets(['hierarchy', 'layers', 'classes'], false);
    const reach = (event: KeyboardEvent) => handleEditorKeyDown(event, keys);
    window.addEventListener('keydown', reach);
    try {
      await user.keyboard('{Control>}a{/Control}s2[[l');
    } finally {
      window.removeEventListener('keydown', reach);
    }
    expect(field.value).toBe('s2[l');
    expect(isEditableTarget(field)).toBe(true);
    expect([keys.setTransformMode, keys.toggleDrawer, keys.cycleActiveLayer, keys.toggleLabels].map((spy) => vi.mocked(spy).mock.calls)).toEqual([[], [], [], []]);
  });
});
