import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import type { Component } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { SETTINGS_KEY } from '$lib/services/settings';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import LayerTemplatesSection from '../organise/LayerTemplatesSection.svelte';
import TableSetupTemplates from '../table/TableSetupTemplates.svelte';
import CameraTemplatesSection from './view/CameraTemplatesSection.svelte';

let shell: ShellDouble;
afterEach(() => {
  shell.uninstall();
  vi.restoreAllMocks();
});

const camera = (name: string) => ({ name, position: { x: 0, y: 2, z: 5 }, target: { x: 0, y: 0, z: 0 }, zoom: 1, projection: 'perspective', renderMode: 'normal' });
const setup = { name: 'Rig', visibleColumnIds: ['mvrName'], sort: [{ columnId: 'mvrName', direction: 'asc' }], filters: { typeIn: ['MVRFixture'] } };

// Each section as its drawer mounts it, with one stored template called "Rig" of two parts.
const KINDS = [
  {
    noun: 'layer',
    section: LayerTemplatesSection,
    list: 'layerTemplates',
    props: (onImport: () => void) => ({
      layers: [{ uuid: 'l1', name: 'Truss', color: '#112233', visible: true, locked: true }],
      onImportLayers: onImport
    }),
    stored: { name: 'Rig', layers: [{ name: 'Floor', color: '#445566', locked: false }, { name: 'Air', color: '#778899', locked: true }] },
    saved: { name: 'Layer Template 2', layers: [{ name: 'Truss', color: '#112233', locked: true }] },
    imported: [[[{ name: 'Air', color: '#778899', locked: true }]]]
  },
  {
    noun: 'camera',
    section: CameraTemplatesSection,
    list: 'cameraTemplates',
    props: (onImport: () => void) => ({ cameras: [{ ...camera('Wide'), id: 'c1' }], onImportCameras: onImport }),
    stored: { name: 'Rig', cameras: [camera('Floor'), camera('Air')] },
    saved: { name: 'Camera Template 2', cameras: [camera('Wide')] },
    imported: [[[{ ...camera('Air'), id: '' }]]]
  },
  {
    noun: 'table setup',
    section: TableSetupTemplates,
    list: 'tableSetupTemplates',
    props: (onImport: () => void) => ({ onImport }),
    stored: setup,
    saved: null,
    imported: [[{ ...setup, filters: { typeIn: ['MVRFixture'] } }]]
  }
];

// A scene library in the data folder, read and written as the native side would.
function serveLibrary(list: string, templates: unknown[]) {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify({ dataDirectory: '/home/u/data' }));
  let content = JSON.stringify({ [list]: templates, lastUpdate: 1 });
  shell = installShellDouble({
    commands: {
      read_user_library: () => ({ success: true, content, error: null }),
      write_user_library: (args) => {
        content = String(args.content);
        return { success: true, error: null };
      }
    }
  });
  return () => JSON.parse(content)[list] as unknown[];
}

function mount(kind: (typeof KINDS)[number]) {
  const stored = serveLibrary(kind.list, [kind.stored]);
  const onImport = vi.fn();
  render(kind.section as Component<Record<string, unknown>>, kind.props(onImport));
  return { stored, onImport, user: userEvent.setup(), toasts: vi.spyOn(notifications, 'success') };
}

const button = (name: string) => screen.getByRole('button', { name });

describe.each(KINDS)('the $noun templates', (kind) => {
  it('imports the ticked parts of a picked template, or the whole template where it has none', async () => {
    const { onImport, user, toasts } = mount(kind);
    await vi.waitFor(() => expect((button('Import Template') as HTMLButtonElement).disabled).toBe(false));
    await user.click(button('Import Template'));
    expect(screen.getByText(`Import ${kind.noun} template`)).toBeTruthy();
    await user.click(await screen.findByRole('button', { name: /^Rig/ }));
    if (kind.saved) {
      await user.click(await screen.findByRole('checkbox', { name: /Floor/ }));
      await user.click(button('Import 1 selected'));
    }
    expect(onImport.mock.calls).toEqual(kind.imported);
    expect(toasts).toHaveBeenCalledWith(kind.saved ? `Imported 1 ${kind.noun}(s) from 'Rig'` : `Imported ${kind.noun} 'Rig'`);
  });

  it('saves what the show holds under the proposed name, where templates are saved here', async () => {
    const { stored, user, toasts } = mount(kind);
    await vi.waitFor(() => expect((button('Import Template') as HTMLButtonElement).disabled).toBe(false));
    if (!kind.saved) {
      expect(screen.queryByRole('button', { name: 'Save as Template' })).toBeNull();
      return;
    }
    await user.click(button('Save as Template'));
    expect((screen.getByLabelText('Template name') as HTMLInputElement).value).toBe(kind.saved.name);
    await user.click(button('Save'));
    await vi.waitFor(() => expect(stored()).toEqual([kind.stored, kind.saved]));
    expect(toasts).toHaveBeenCalledWith(`Saved template '${kind.saved.name}'`);
  });

  it('deletes a template from the picker, which stays open on what is left', async () => {
    const { stored, user } = mount(kind);
    await vi.waitFor(() => expect((button('Import Template') as HTMLButtonElement).disabled).toBe(false));
    await user.click(button('Import Template'));
    await user.click(await screen.findByRole('button', { name: 'Delete template' }));
    await vi.waitFor(() => expect(stored()).toEqual([]));
    expect(await screen.findByText(`No saved ${kind.noun} templates yet.`)).toBeTruthy();
    expect(button('Import Template').title).toBe(`No saved ${kind.noun} templates yet`);
  });
});
