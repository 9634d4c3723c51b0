import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import type { ComponentProps } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { CLASS_LIST, LAYER_LIST, POSITION_LIST, type OrganiserEntry, type OrganiserKind } from './organiser-kinds';
import OrganiserList from './OrganiserList.svelte';

// Each drawer as the editor page wires it: its kind and the callbacks it passes.
const KINDS: {
  kind: OrganiserKind;
  extra: string[];
  colour: string | null;
  controls: [label: string, callback: string, args: unknown[] | null][];
  empty: string[];
}[] = [
  {
    kind: LAYER_LIST,
    extra: ['onSetActive', 'onToggleVisibility', 'onToggleLock', 'onChangeColor'],
    colour: '#4f8ef7',
    controls: [
      ['Hide layer', 'onToggleVisibility', ['u1', false]],
      ['Lock layer (prevent selection)', 'onToggleLock', ['u1', true]],
      ['Set as active layer', 'onSetActive', ['u1']]
    ],
    empty: ['No layers yet.', 'Click + Layer to create one.']
  },
  {
    kind: CLASS_LIST,
    extra: ['onToggleVisibility'],
    colour: '#4f8ef7',
    controls: [['Hide class', 'onToggleVisibility', ['u1', false]]],
    empty: ['No classes yet.', 'Classes group fixtures across layers forvisibility filtering and programming.', 'Click + Class to create one.']
  },
  {
    kind: POSITION_LIST,
    extra: ['onAutoCreate'],
    colour: null,
    controls: [['auto-create', 'onAutoCreate', null]],
    empty: [
      'No positions yet.',
      'Positions are named hanging points (FOH, LX1, Side Booms…)that group trusses physically in the rig.',
      'Click + Position to create one.'
    ]
  }
];

const item = { uuid: 'u1', name: 'Front', color: '#f74f4f', visible: true, locked: false };

function mount({ kind, extra }: (typeof KINDS)[number], items: OrganiserEntry[] = [item], activeId: string | null = null) {
  const spies = Object.fromEntries(['onRename', 'onDelete', 'onCreate', ...extra].map((name) => [name, vi.fn()]));
  render(OrganiserList, { kind, items, activeId, ...spies } as ComponentProps<typeof OrganiserList>);
  return { spies, user: userEvent.setup() };
}

const button = (name: string) => screen.getByRole('button', { name });

describe.each(KINDS)('the $kind.plural list', (entry) => {
  const { kind } = entry;

  it('creates an item with the typed name, or a numbered one when the name is blank', async () => {
    const { spies, user } = mount(entry);
    await user.click(button(`+ ${kind.label}`));
    expect(screen.queryByTitle(`${kind.label} color`) !== null).toBe(entry.colour !== null);
    await user.type(screen.getByPlaceholderText(kind.placeholder), 'Truss{Enter}');
    await user.click(button(`+ ${kind.label}`));
    await user.click(button(`Create ${kind.noun}`));
    expect(spies.onCreate.mock.calls.map(([name]) => name)).toEqual(['Truss', `${kind.label} 2`]);
    if (entry.colour) expect(spies.onCreate.mock.calls[0][1]).toBe(entry.colour);
    expect(screen.queryByPlaceholderText(kind.placeholder)).toBeNull();
  });

  it('renames in place: Enter takes the text, a blank text keeps the name, Escape changes nothing', async () => {
    const { spies, user } = mount(entry);
    await user.click(button(`Rename ${kind.noun}`));
    await user.clear(screen.getByDisplayValue('Front'));
    await user.keyboard('Back{Enter}');
    await user.click(button(`Rename ${kind.noun}`));
    await user.clear(screen.getByDisplayValue('Front'));
    await user.click(button('Confirm rename'));
    await user.click(button(`Rename ${kind.noun}`));
    await user.keyboard('x{Escape}');
    expect(spies.onRename.mock.calls).toEqual([
      ['u1', 'Back'],
      ['u1', 'Front']
    ]);
    expect(screen.getByText('Front')).toBeTruthy();
  });

  it('deletes through its callback, which asks first; a layer list keeps its last layer', async () => {
    const second = { ...item, uuid: 'u2', name: 'Back' };
    const { spies, user } = mount(entry, [item, second]);
    await user.click(screen.getAllByRole('button', { name: `Delete ${kind.noun}` })[1]);
    expect(spies.onDelete.mock.calls).toEqual([['u2']]);
    document.body.innerHTML = '';
    mount(entry);
    const last = screen.getByRole('button', { name: /^(Delete|Cannot delete the last) / }) as HTMLButtonElement;
    expect([last.getAttribute('aria-label'), last.disabled]).toEqual(
      kind.keepsLast ? [`Cannot delete the last ${kind.noun}`, true] : [`Delete ${kind.noun}`, false]
    );
  });

  it('has the controls of its kind, and only those', async () => {
    const { spies, user } = mount(entry);
    for (const [label, callback, args] of entry.controls) {
      await user.click(label.startsWith('Set as') ? screen.getAllByTitle(label)[1] : button(label));
      if (args) expect(spies[callback].mock.lastCall).toEqual(args);
      else expect(spies[callback]).toHaveBeenCalledOnce();
    }
    const present = ['Hide', 'Lock'].filter((verb) => screen.queryByRole('button', { name: new RegExp(`^${verb} ${kind.noun}`) }));
    expect(present).toEqual(entry.controls.flatMap(([label]) => ['Hide', 'Lock'].filter((verb) => label.startsWith(verb))));
    expect(screen.queryByRole('radio') !== null).toBe(kind === LAYER_LIST);
  });

  it('says how to begin while it is empty', () => {
    mount(entry, []);
    expect(screen.getAllByText((_, node) => node?.tagName === 'P').map((p) => p.textContent)).toEqual(entry.empty);
  });
});

describe('the Layers list', () => {
  // A colour field shows any text but "#rrggbb" as black: a layer without a colour of its own
  // (read from another program's file) or with a short one must not look black.
  it.each([
    ['its own colour', '#f74f4f', '#f74f4f', false],
    ['a short colour written out', '#888', '#888888', false],
    ['no colour, shown as none', undefined, '#888888', true]
  ])('shows %s in its colour field', async (_, color, shown, none) => {
    const { spies, user } = mount(KINDS[0], [{ ...item, color }]);
    const field = screen.getByLabelText('Change layer color') as HTMLInputElement;
    expect(field.value).toBe(shown);
    expect([document.querySelector('[data-no-colour]') !== null, screen.queryByText('No layer color') !== null]).toEqual([none, none]);
    if (none) expect(field.getAttribute('aria-describedby')).toBe('no-colour-u1');
    field.value = '#22c55e';
    field.dispatchEvent(new Event('change', { bubbles: true }));
    await user.click(document.body);
    expect(spies.onChangeColor.mock.calls).toEqual([['u1', '#22c55e']]);
  });

  it('marks the active layer, whose button names it so', () => {
    mount(KINDS[0], [item, { ...item, uuid: 'u2', name: 'Back' }], 'u2');
    expect(screen.getByText('active')).toBeTruthy();
    expect(screen.getAllByTitle('Active layer').map((node) => node.textContent?.trim())).toEqual(['', 'Back']);
  });
});
