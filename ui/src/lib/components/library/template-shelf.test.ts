import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { saveTrussTemplate, removeTrussTemplate, type TrussTemplate } from '$lib/services/scene-library';
import { fakeShell, memoryStorage } from '$lib/services/test-support';
import { TemplateShelf } from './template-shelf.svelte';

let toasts: string[];

function shelf() {
  return new TemplateShelf<TrussTemplate>({
    list: (index) => index.trusses,
    save: saveTrussTemplate,
    remove: removeTrussTemplate,
    saveFailure: 'Failed to export truss to local library',
    removeFailure: 'Failed to remove truss from local library'
  });
}

function library(write: (content: string) => { success: boolean; error?: string }) {
  const file = { content: null as string | null };
  fakeShell({
    read_user_library: () => ({ success: true, content: file.content }),
    write_user_library: ({ content }) => {
      const answer = write(content as string);
      if (answer.success) file.content = content as string;
      return answer;
    }
  });
}

beforeEach(() => {
  toasts = [];
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/d' }) }));
  for (const variant of ['success', 'error'] as const) {
    vi.spyOn(notifications, variant).mockImplementation((message) => void toasts.push(`${variant}: ${message}`));
  }
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('template shelf', () => {
  it('exports, lists and removes templates with their toasts', async () => {
    library(() => ({ success: true }));
    const trusses = shelf();
    await trusses.export({ name: 'Front', userData: {} });
    await trusses.export({ name: 'Back', userData: {} });
    expect(trusses.templates.map((t) => t.name)).toEqual(['Front', 'Back']);
    await trusses.remove('Front');
    expect(trusses.templates.map((t) => t.name)).toEqual(['Back']);
    expect(toasts).toEqual(["success: Exported 'Front' to local library", "success: Exported 'Back' to local library"]);
  });

  it.each([
    [{ success: false, error: 'Failed to write library: full' }, 'error: Failed to write library: full'],
    [{ success: false }, 'error: Failed to export truss to local library']
  ])('keeps the list when a write answers %o', async (answer, toast) => {
    library(() => answer);
    const trusses = shelf();
    await trusses.export({ name: 'Front', userData: {} });
    expect(trusses.templates).toEqual([]);
    expect(toasts).toEqual([toast]);
  });

  it('shows the missing data folder on removal', async () => {
    vi.stubGlobal('localStorage', memoryStorage());
    await shelf().remove('X');
    expect(toasts).toEqual(['error: Scene library path is not configured']);
  });
});
