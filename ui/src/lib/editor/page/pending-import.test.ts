import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { notifications } from '$lib/services/notifications.svelte';
import { PENDING_MVR_KEY, PENDING_MVR_SHOW_KEY, pendingMvrPath } from '$lib/services/mvr_file';
import { createShowRecord, type ShowRecord } from '$lib/services/show_index';
import { fakeShell, memoryStorage, showIndexHandlers, type ShellCall } from '$lib/services/test_support';
import { pendingMvrImportBuilt, removeShowOfFailedImport, startPendingMvrImport } from './pending-import';

const INDEX = '/data/KALVERIN_data/shows/shows-index.json';

let session: Storage;
let files: Map<string, string>;
let calls: ShellCall[];

const imported = createShowRecord('Festival', 'Imported from MVR');
const other = createShowRecord('Arena', '');

function useIndex(shows: ShowRecord[], writable = true) {
  files = new Map([[INDEX, JSON.stringify({ shows, lastUpdate: 0 })]]);
  const handlers = showIndexHandlers(files);
  calls = fakeShell({
    ...handlers,
    write_show_index: writable ? handlers.write_show_index : () => Promise.reject('Failed to write show index: Permission denied'),
    import_mvr: () => ({ success: false, error: 'not read in this test' })
  });
}

const listed = () => (JSON.parse(files.get(INDEX)!).shows as ShowRecord[]).map((show) => show.name);
const messages = () => notifications.toasts.map((toast) => `${toast.variant}: ${toast.message}`);

beforeEach(() => {
  session = memoryStorage();
  vi.stubGlobal('sessionStorage', session);
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
  useIndex([other, imported]);
  pendingMvrPath.set('/home/u/Festival.mvr', imported.id);
});

afterEach(() => {
  setTransport(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the pending MVR import', () => {
  it("is read only by its own show's editor and waits until it was built into it", async () => {
    expect(startPendingMvrImport(other.id)).toBeNull();
    const started = startPendingMvrImport(imported.id);
    await started?.read;
    expect(calls.filter((call) => call.name === 'import_mvr').map((call) => call.args.filePath)).toEqual(['/home/u/Festival.mvr']);
    expect(session.getItem(PENDING_MVR_KEY)).toBe('/home/u/Festival.mvr');
    pendingMvrImportBuilt();
    expect([session.getItem(PENDING_MVR_KEY), session.getItem(PENDING_MVR_SHOW_KEY)]).toEqual([null, null]);
  });

  it.each([
    ['removes the show made for it and says so', imported, true, ['Arena'], 'info: The show "Festival" made for this import was removed from the show list'],
    [
      'says so when the list cannot be written',
      imported,
      false,
      ['Arena', 'Festival'],
      'error: The show "Festival" made for this import could not be removed from the show list: Failed to save changes'
    ],
    ['keeps a show that has a file of its own', { ...imported, jsonUrl: '/data/festival.json' }, true, ['Arena', 'Festival'], null]
  ])('after a failure it %s', async (_, record, writable, left, message) => {
    useIndex([other, imported], writable);
    await removeShowOfFailedImport(record);
    expect(listed()).toEqual(left);
    expect(messages()).toEqual(message ? [message] : []);
    expect(session.getItem(PENDING_MVR_KEY)).toBeNull();
  });
});
