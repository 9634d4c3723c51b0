import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { serveLibraryIndex } from '$lib/services/user-library/index-file.testing';
import type { ShellDouble } from '$lib/shell/testing';
import FixtureLibraryBrowser from './FixtureLibraryBrowser.svelte';

let shell: ShellDouble;
afterEach(() => shell.uninstall());

describe('fixture library browser', () => {
  it('lists fixtures of one id and modes of one name, and selects only the one clicked', async () => {
    const modes = [
      { name: 'Std', dmxfootprint: 12 },
      { name: 'Std', dmxfootprint: 16 }
    ];
    shell = serveLibraryIndex({
      fixtures: [
        { uuid: 'same', fixture: 'Spot', manufacturer: 'Maker', filePath: '/a.gdtf', modes },
        { uuid: 'same', fixture: 'Spot', manufacturer: 'Maker', filePath: '/b.gdtf', modes: 'none' },
        { manufacturer: 'Maker' }
      ]
    });
    const onFixtureSelect = vi.fn();
    render(FixtureLibraryBrowser, { onFixtureSelect });
    expect(await screen.findByText('Maker (3)')).toBeTruthy();
    const user = userEvent.setup();
    await user.click(screen.getByText('16ch'));
    expect(onFixtureSelect).toHaveBeenCalledWith({
      fixture: expect.objectContaining({ filePath: '/a.gdtf' }),
      mode: { name: 'Std', channels: 16 }
    });
    expect(screen.getAllByRole('button', { name: /Std/ }).map((button) => button.className.includes('bg-primary-700'))).toEqual([false, true]);
    expect(screen.getAllByText('Unknown (1m)')).toHaveLength(1);
  });
});
