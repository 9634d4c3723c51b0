import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { PENDING_MVR_KEY, PENDING_MVR_SHOW_KEY, pendingMvrPath } from '$lib/services/mvr-file';
import { createShowRecord } from '$lib/services/show-index';
import { fakeShell, memoryStorage, type ShellCall } from '$lib/services/test-support';
import { forgetPendingMvrImport, pendingImportRecord, startPendingMvrImport } from './pending-import';

let session: Storage;
let calls: ShellCall[];

const imported = createShowRecord('Festival', 'Imported from MVR');
const other = createShowRecord('Arena', '');

beforeEach(() => {
  session = memoryStorage();
  vi.stubGlobal('sessionStorage', session);
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  calls = fakeShell({ import_mvr: () => ({ success: false, error: 'not read in this test' }) });
  pendingMvrPath.set('/home/u/Festival.mvr', imported);
});

afterEach(() => {
  setTransport(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the pending MVR import', () => {
  it("is read only by its own show's editor, which has its record, and waits until it is forgotten", async () => {
    expect([startPendingMvrImport(other.id), pendingImportRecord(other.id)]).toEqual([null, null]);
    expect(pendingImportRecord(imported.id)).toEqual(imported);
    const started = startPendingMvrImport(imported.id);
    await started?.read;
    expect(calls.filter((call) => call.name === 'import_mvr').map((call) => call.args.filePath)).toEqual(['/home/u/Festival.mvr']);
    expect(session.getItem(PENDING_MVR_KEY)).toBe('/home/u/Festival.mvr');
    forgetPendingMvrImport();
    expect([session.getItem(PENDING_MVR_KEY), session.getItem(PENDING_MVR_SHOW_KEY), pendingImportRecord(imported.id)]).toEqual([
      null,
      null,
      null
    ]);
  });
});
