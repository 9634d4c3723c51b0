import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { GDTF_PASSWORD_KEY } from '../gdtf-password';
import type { Notice } from '../notice';
import { memoryStorage } from '../test-support';
import { GDTFShareClient, NO_ANSWER, SESSION_ENDED, SESSION_EXPIRED } from './client';
import { createDownloadController } from './download-controller.svelte';
import { createLoginState } from './login-state.svelte';
import type { GdtfRevision } from './records';
import { createRevisionListState, SEARCH_DELAY_MS } from './revision-list.svelte';
import { chooseSessionStrategy, downloadFileName, pageControls, ratingStars, toSearchRecord, withoutSearchText } from './revision-text';

const ROOT = '/home/u/data';
const GDTF = `${ROOT}/KALVERIN_data/fixture library/gdtf-files`;
const INDEX = `${ROOT}/KALVERIN_data/fixture library/user-library-index.json`;

// The keys of a revision record, in the record's order.
const REVISION_KEYS = ['rid', 'fixture', 'manufacturer', 'revision', 'creationDate', 'lastModified', 'uploader', 'rating', 'version', 'creator', 'uuid', 'filesize', 'modes'];

const revision = (rid: number, extra: Partial<GdtfRevision> = {}): GdtfRevision => ({
  rid,
  fixture: `Fixture ${rid}`,
  manufacturer: 'Maker',
  revision: 'r1',
  uploader: 'User',
  rating: '3',
  version: '1.1',
  modes: [],
  filesize: 10,
  ...extra
});

let shell: ShellDouble;

function install(commands: Record<string, (args: Record<string, unknown>) => unknown>, settings: object = { dataDirectory: ROOT }) {
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify(settings) }));
  shell = installShellDouble({
    commands: {
      gdtf_login: ({ password }) => (password === 'good' ? { result: true } : { result: false, error: 'Wrong password' }),
      gdtf_logout: () => null,
      check_data_directory_structure: () => ({ success: true }),
      read_user_library: ({ path }) => ({ success: true, content: shell.readText(path as string) ?? null }),
      write_user_library: ({ path, content }) => {
        shell.fs.write(path as string, content as string);
        return { success: true };
      },
      ...commands
    }
  });
}

async function loggedInClient(): Promise<GDTFShareClient> {
  const client = new GDTFShareClient();
  await client.login('me', 'good');
  return client;
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  shell?.uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('GDTFShareClient', () => {
  it('needs a login before it lists or downloads, and turns rejections into fixed texts', async () => {
    install({
      gdtf_get_list: () => {
        throw 'Failed to send request: refused';
      },
      gdtf_download_file: () => {
        throw 'Failed to write file';
      }
    });
    const client = new GDTFShareClient();
    const refused = { result: false, error: "Non authentifié. Veuillez vous connecter d'abord." };
    expect(await client.getList()).toEqual(refused);
    expect(await client.downloadFile(1, '/x')).toEqual(refused);
    expect(shell.invocations('gdtf_get_list')).toEqual([]);
    expect(await client.login('me', 'bad')).toEqual({ result: false, error: 'Wrong password' });
    expect(client.isLoggedIn()).toBe(false);
    await client.login('me', 'good');
    expect(client.isLoggedIn()).toBe(true);
    expect(await client.getList()).toEqual({ result: false, error: 'Erreur de récupération' });
    expect(await client.downloadFile(1, '/x')).toEqual({ result: false, error: 'Erreur de téléchargement' });
    await client.logout();
    expect(client.isLoggedIn()).toBe(false);
  });

  it('says so when the service did not answer, whichever command waited for it', async () => {
    const silent = () => {
      throw 'Download request failed: error sending request for url (x): the service did not answer (Operation too slow)';
    };
    // A download that still moves, but not to its end before the deadline.
    const overDeadline = () => {
      throw 'Failed to download file: error reading response body for url (x): the service did not answer (Operation timed out after 120000 milliseconds with 3 bytes received)';
    };
    install({ gdtf_get_list: silent, gdtf_download_file: overDeadline });
    const client = await loggedInClient();
    expect(await client.getList()).toEqual({ result: false, error: NO_ANSWER });
    expect(await client.downloadFile(1, '/x')).toEqual({ result: false, error: NO_ANSWER });
    shell.uninstall();
    install({ gdtf_login: silent });
    expect(await client.login('me', 'good')).toEqual({ result: false, error: NO_ANSWER });
  });

  it('answers a rejected login and keeps the flag when logout is rejected', async () => {
    install({
      gdtf_login: () => {
        throw 'Failed to send request';
      },
      gdtf_logout: () => {
        throw 'no runtime';
      }
    });
    const client = new GDTFShareClient();
    expect(await client.login('a', 'b')).toEqual({ result: false, error: 'Erreur de connexion' });
    client.isAuthenticated = true;
    await client.logout();
    expect(client.isLoggedIn()).toBe(true);
  });

  it('fills the empty fields of listed revisions', async () => {
    install({
      gdtf_get_list: () => ({
        result: true,
        timestamp: 5,
        list: [{ rid: 1, fixture: 'F', manufacturer: 'M', revision: 'R', uploader: 'U', rating: '1', version: 'V', modes: [{ name: 'A' }], creator: null }]
      })
    });
    const answer = await (await loggedInClient()).getList();
    expect(answer).toEqual({
      result: true,
      timestamp: 5,
      list: [
        {
          ...{ rid: 1, fixture: 'F', manufacturer: 'M', revision: 'R', uploader: 'U', rating: '1', version: 'V', filesize: 0, modes: [{ name: 'A', dmxfootprint: 0 }] },
          __search: 'f m r '
        }
      ],
      manufacturers: ['M']
    });
  });

  it('gives every listed revision its keys in the record order, however they arrived', async () => {
    const scrambled = (rid: number) =>
      Object.fromEntries(Object.entries({ ...revision(rid), creationDate: 1, lastModified: 2, creator: 'c', uuid: 'u', modes: [{ dmxfootprint: 3, name: 'M' }] }).reverse());
    install({ gdtf_get_list: () => ({ result: true, list: [scrambled(1), scrambled(2)] }) });
    const answer = await (await loggedInClient()).getList();
    for (const listed of answer.list!) {
      expect(Object.keys(withoutSearchText(listed))).toEqual(REVISION_KEYS);
      expect(Object.keys(listed.modes![0])).toEqual(['name', 'dmxfootprint']);
    }
  });

  it('logs out when the service says the session has ended, and tells its listeners once', async () => {
    let expired = false;
    install({
      gdtf_get_list: () => (expired ? { result: false, error: SESSION_EXPIRED } : { result: true, list: [] }),
      gdtf_download_file: () => ({ result: false, error: SESSION_EXPIRED })
    });
    const client = await loggedInClient();
    const heard = vi.fn();
    client.onSessionExpired(heard);
    expect((await client.getList()).result).toBe(true);
    expired = true;
    expect(await client.getList()).toEqual({ result: false, error: SESSION_ENDED });
    expect(client.isLoggedIn()).toBe(false);
    expect(heard).toHaveBeenCalledWith(SESSION_ENDED);
    // Later calls ask for a login instead of failing at the service again.
    expect((await client.downloadFile(1, '/x')).error).toBe("Non authentifié. Veuillez vous connecter d'abord.");
    expect(shell.invocations('gdtf_get_list')).toHaveLength(2);
    expect(shell.invocations('gdtf_download_file')).toEqual([]);
    expect(heard).toHaveBeenCalledTimes(1);

    await client.login('me', 'good');
    expect((await client.downloadFile(1, '/x')).error).toBe(SESSION_ENDED);
    expect(client.isLoggedIn()).toBe(false);
    expect(heard).toHaveBeenCalledTimes(2);
  });

  it('searches, sorts and formats', () => {
    const client = new GDTFShareClient();
    const list = [revision(1, { manufacturer: 'beta', uuid: 'AB-12' }), revision(2, { manufacturer: 'Alpha' }), revision(3, { manufacturer: 'Zed' })];
    expect(client.searchRevisions(list, 'BETA').map((r) => r.rid)).toEqual([1]);
    expect(client.searchRevisions(list, 'b-1').map((r) => r.rid)).toEqual([1]);
    expect(client.getManufacturers(list)).toEqual(['Alpha', 'Zed', 'beta']);
    expect(client.sortRevisions(list, 'manufacturer').map((r) => r.rid)).toEqual([2, 1, 3]);
    expect(client.sortRevisions(list, 'rid', false).map((r) => r.rid)).toEqual([3, 2, 1]);
    expect([0, undefined, 512, 1536, 5 * 1024 ** 3, 2048 * 1024 ** 3].map((size) => client.formatFileSize(size))).toEqual([
      '0 B',
      '0 B',
      '512.00 B',
      '1.50 KB',
      '5.00 GB',
      '2048.00 GB'
    ]);
    expect(client.formatDate(undefined)).toBe('Unknown');
    expect(client.formatDate(1700000000)).toBe('14 novembre 2023');
  });
});

describe('page helpers', () => {
  it.each([
    [{ sessionAlive: true, savedEmail: '', savedPassword: '' }, 'reuse-session'],
    [{ sessionAlive: false, savedEmail: 'me', savedPassword: 'pw' }, 'auto-login'],
    [{ sessionAlive: false, savedEmail: 'me', savedPassword: '' }, 'show-form']
  ])('chooses %j → %s', (state, strategy) => expect(chooseSessionStrategy(state)).toBe(strategy));

  it.each([
    ['3.5', 'full full full half empty'],
    ['5', 'full full full full full'],
    ['0.4', 'empty empty empty empty empty'],
    ['n/a', 'empty empty empty empty empty']
  ])('rates %s as %s', (rating, stars) => expect(ratingStars(rating).join(' ')).toBe(stars));

  it('names downloaded files with an underscore for every character outside the set, one file per revision', () => {
    expect(downloadFileName(revision(1, { manufacturer: 'A&B', fixture: 'Spot/Wash XL', revision: 'v1.2-beta' }))).toBe(
      'A_B_Spot_Wash_XL_v1.2-beta_1.gdtf'
    );
    expect(downloadFileName(revision(7, { manufacturer: 'É', fixture: '🎭', revision: 'r' }))).toBe('_____r_7.gdtf');
    // Names that clean to the same text still give two files.
    const twins = [revision(8, { fixture: 'Spot/1' }), revision(9, { fixture: 'Spot 1' })];
    expect(new Set(twins.map(downloadFileName)).size).toBe(2);
  });

  it.each([
    [1, 0, { page: 0, atFirst: true, atLast: true }],
    [1, 1, { page: 1, atFirst: true, atLast: true }],
    [1, 3, { page: 1, atFirst: true, atLast: false }],
    [2, 3, { page: 2, atFirst: false, atLast: false }],
    [3, 3, { page: 3, atFirst: false, atLast: true }]
  ])('pages: on page %i of %i the footer shows %j', (current, total, controls) => expect(pageControls(current, total)).toEqual(controls));
});

describe('login state', () => {
  it('shows the form for a saved name without password, and logs in at once with both', async () => {
    install({}, { dataDirectory: ROOT, gdtfName: 'me' });
    const onLoggedIn = vi.fn();
    const first = createLoginState(onLoggedIn, new GDTFShareClient());
    await first.initSession();
    expect([first.email, first.password, first.isLoggedIn, first.isInitializing]).toEqual(['me', '', false, false]);
    expect(shell.invocations('gdtf_login')).toEqual([]);

    shell.secrets.set(GDTF_PASSWORD_KEY, 'good');
    const client = new GDTFShareClient();
    const second = createLoginState(onLoggedIn, client);
    await second.initSession();
    expect(second.isLoggedIn).toBe(true);
    expect(shell.invocations('gdtf_login')).toEqual([{ user: 'me', password: 'good' }]);
    expect(onLoggedIn).toHaveBeenCalledTimes(1);

    // A return to the page reuses the session.
    const third = createLoginState(onLoggedIn, client);
    await third.initSession();
    expect(third.isLoggedIn).toBe(true);
    expect(shell.invocations('gdtf_login')).toHaveLength(1);
    expect(onLoggedIn).toHaveBeenCalledTimes(2);

    await third.handleLogout();
    expect([third.isLoggedIn, third.email, third.password]).toEqual([false, '', '']);
  });

  it('shows the form again, filled, saying the session ended, once the service has ended it', async () => {
    install({ gdtf_get_list: () => ({ result: false, error: SESSION_EXPIRED }) }, { dataDirectory: ROOT, gdtfName: 'me' });
    shell.secrets.set(GDTF_PASSWORD_KEY, 'good');
    const client = new GDTFShareClient();
    const list = createRevisionListState(client);
    const notices: Notice[] = [];
    const login = createLoginState(async () => notices.push(...(await list.loadRevisions())), client);
    await login.initSession();
    expect([login.isLoggedIn, login.loginError, login.email, login.password]).toEqual([false, SESSION_ENDED, 'me', 'good']);
    expect(notices).toEqual([]);
    login.dispose();
  });

  it.each([
    ['', 'good', 'Please fill in all fields'],
    ['me', 'bad', 'Wrong password']
  ])('shows the error for %s / %s', async (email, password, text) => {
    install({});
    const state = createLoginState(vi.fn(), new GDTFShareClient());
    state.email = email;
    state.password = password;
    await state.handleLogin();
    expect(state.loginError).toBe(text);
    expect(state.isLoggedIn).toBe(false);
  });
});

describe('revision list state', () => {
  const many = (count: number) =>
    Array.from({ length: count }, (_, i) => revision(i + 1, { manufacturer: i % 2 ? 'abc lighting' : 'Other', rating: i === 0 ? 'n/a' : '4' }));

  async function loadedList(list: GdtfRevision[], timestamp?: number) {
    install({ gdtf_get_list: () => ({ result: true, list, ...(timestamp ? { timestamp } : {}) }) });
    const state = createRevisionListState(await loggedInClient());
    await state.loadRevisions();
    return state;
  }

  it('pages by 50 and refuses pages outside the range', async () => {
    const state = await loadedList(many(120), 1700000000);
    expect(state.lastUpdate).toBe(1700000000);
    expect(state.totalPages).toBe(3);
    state.goToPage(3);
    expect(state.displayedRevisions.map((r) => r.rid)).toEqual(Array.from({ length: 20 }, (_, i) => 101 + i));
    state.goToPage(4);
    state.goToPage(0);
    expect(state.currentPage).toBe(3);
  });

  it('searches only 300 ms after the last key, back on page 1, in lower case', async () => {
    vi.useFakeTimers();
    const state = await loadedList(many(120));
    expect(state.lastUpdate).toBeGreaterThan(1e9);
    state.goToPage(2);
    state.handleSearchInput('AB');
    vi.advanceTimersByTime(SEARCH_DELAY_MS - 1);
    state.handleSearchInput('ABC');
    vi.advanceTimersByTime(SEARCH_DELAY_MS - 1);
    expect(state.filteredRevisions).toHaveLength(120);
    vi.advanceTimersByTime(1);
    expect(state.searchTerm).toBe('ABC');
    expect(state.filteredRevisions).toHaveLength(60);
    expect(state.currentPage).toBe(1);
  });

  it('drops a rating that is not a number once a minimum is set, and combines the trusted filter', async () => {
    const state = await loadedList([...many(3), revision(9, { uploader: 'Manuf.', rating: '4.5' }), revision(10, { uploader: 'Manuf.', rating: '3' })]);
    state.minRating = 0.5;
    expect(state.filteredRevisions.map((r) => r.rid)).toEqual([2, 3, 9, 10]);
    state.minRating = 0;
    state.filterRealTested = true;
    expect(state.filteredRevisions.map((r) => r.rid)).toEqual([9]);
    state.filterRealTested = false;
    state.filterByManufacturerUpload = true;
    expect(state.filteredRevisions.map((r) => r.rid)).toEqual([9, 10]);
    state.selectedManufacturer = 'Nobody';
    expect(state.filteredRevisions).toEqual([]);
  });

  it('selects page by page with the heading checkbox', async () => {
    const state = await loadedList(many(120));
    state.toggleSelectAll();
    state.goToPage(2);
    expect(state.selectAll).toBe(false);
    state.toggleSelectAll();
    expect(state.selectedRids.size).toBe(100);
    state.toggleSelectAll();
    expect(state.selectedRids.size).toBe(50);
    expect([...state.selectedRids][0]).toBe(1);
    state.clearSelection();
    expect(state.selectedRids.size).toBe(0);
  });

  it.each([
    ['a refused list', { result: false, error: 'Service en maintenance' }, 'Service en maintenance', ['Library unavailable — check connection']],
    ['an ended session', { result: false, error: SESSION_EXPIRED }, SESSION_ENDED, []]
  ])('keeps the previous list after %s, and tells an unavailable library only', async (_, failure, shown, shownToasts) => {
    let fail = false;
    install({ gdtf_get_list: () => (fail ? failure : { result: true, list: many(2) }) });
    const state = createRevisionListState(await loggedInClient());
    expect(await state.loadRevisions()).toEqual([]);
    fail = true;
    const notices = await state.loadRevisions();
    expect(state.revisions).toHaveLength(2);
    expect(state.listError).toBe(shown);
    expect(notices).toEqual(shownToasts.map((text) => ({ kind: 'error', text })));
  });
});

describe('download controller', () => {
  function downloads(failing: number[] = [], commands: Parameters<typeof install>[0] = {}) {
    install({
      gdtf_download_file: ({ rid, outputPath }) =>
        failing.includes(rid as number) ? { result: false, error: 'Not found' } : { result: true, filePath: outputPath },
      ...commands
    });
  }

  it('downloads one revision into the fixture folder and adds it to the library without its search text', async () => {
    downloads();
    const listed = toSearchRecord(revision(4, { manufacturer: 'A&B' }));
    const controller = createDownloadController(() => [listed], await loggedInClient());
    controller.handleDownload(listed);
    expect(controller.downloadModalOpen).toBe(true);
    const notices = await controller.confirmDownload();
    expect(shell.invocations('gdtf_download_file')).toEqual([{ rid: 4, outputPath: `${GDTF}/A_B_Fixture_4_r1_4.gdtf` }]);
    const entry = JSON.parse(shell.readText(INDEX)!).fixtures[0];
    expect(entry.filePath).toBe(`${GDTF}/A_B_Fixture_4_r1_4.gdtf`);
    expect(Object.keys(entry)).toEqual([...Object.keys(listed).filter((key) => key !== '__search'), 'filePath', 'downloadedAt']);
    expect(notices).toEqual([{ kind: 'success', text: 'GDTF downloaded: Fixture 4' }]);
    expect([controller.downloadModalOpen, controller.selectedRevision, controller.isDownloading]).toEqual([false, undefined, false]);
  });

  it('refuses to download without a ready data folder', async () => {
    downloads();
    shell.uninstall();
    shell = installShellDouble({ commands: { check_data_directory_structure: () => ({ success: false }) } });
    const controller = createDownloadController(() => [], await loggedInClient());
    controller.handleDownload(revision(1));
    expect(await controller.confirmDownload()).toEqual([
      { kind: 'error', text: "Download unavailable: La structure de répertoires n'existe pas — check data directory in settings." }
    ]);
    expect(controller.downloadModalOpen).toBe(false);
  });

  it('counts a revision gone from the list and a failed file in the bulk report; the failed ones stay selected', async () => {
    downloads([3], { gdtf_get_list: () => ({ result: true, list: [revision(1), revision(3)] }) });
    const client = await loggedInClient();
    const list = createRevisionListState(client);
    await list.loadRevisions();
    const controller = createDownloadController(() => list.revisions, client);
    expect(controller.handleBulkDownload(new Set())).toEqual([{ kind: 'info', text: 'No fixture selected' }]);
    for (const rid of [1, 2, 3]) list.toggleSelection(rid);
    expect(controller.handleBulkDownload(list.selectedRids)).toEqual([]);
    expect(controller.bulkDownloadModalOpen).toBe(true);
    const notices = await controller.confirmBulkDownload(list.selectedRids, list.deselect);
    expect(shell.invocations('gdtf_download_file').map((call) => call.rid)).toEqual([1, 3]);
    expect(controller.downloadProgress).toEqual({ current: 0, total: 0 });
    expect(notices).toEqual([{ kind: 'info', text: 'Download complete: 1 succeeded, 2 failed' }]);
    expect([...list.selectedRids]).toEqual([2, 3]);
  });

  it('reports a download whose library entry could not be written, and keeps it selected in a bulk', async () => {
    downloads([], { write_user_library: () => ({ success: false, error: 'disk full' }) });
    const controller = createDownloadController(() => [revision(5), revision(6)], await loggedInClient());
    controller.handleDownload(revision(5));
    expect(await controller.confirmDownload()).toEqual([{ kind: 'error', text: 'GDTF downloaded: Fixture 5, but not added to the library: disk full' }]);

    const onDone = vi.fn();
    expect(await controller.confirmBulkDownload(new Set([5, 6]), onDone)).toEqual([{ kind: 'info', text: 'Download complete: 0 succeeded, 2 failed' }]);
    expect(onDone).toHaveBeenCalledWith([]);
  });

  it('shows each download its own progress: a single one after a bulk is one of one', async () => {
    const answers: ((value: unknown) => void)[] = [];
    downloads([], { gdtf_download_file: ({ outputPath }) => new Promise((resolve) => answers.push(() => resolve({ result: true, filePath: outputPath }))) });
    const list = [revision(1), revision(2), revision(3)];
    const controller = createDownloadController(() => list, await loggedInClient());
    const answerNext = async () => {
      await vi.waitFor(() => expect(answers).toHaveLength(1));
      const progress = { ...controller.downloadProgress };
      answers.shift()!(undefined);
      return progress;
    };
    const bulk = controller.confirmBulkDownload(new Set([1, 2, 3]), vi.fn());
    expect([await answerNext(), await answerNext(), await answerNext()]).toEqual([1, 2, 3].map((current) => ({ current, total: 3 })));
    await bulk;
    expect(controller.downloadProgress).toEqual({ current: 0, total: 0 });
    controller.handleDownload(list[0]);
    const single = controller.confirmDownload();
    expect(await answerNext()).toEqual({ current: 1, total: 1 });
    await single;
    expect([controller.isDownloading, controller.downloadProgress]).toEqual([false, { current: 0, total: 0 }]);
  });

  it('reports a clean bulk download of several fixtures', async () => {
    downloads();
    const list = [revision(1), revision(2)];
    const controller = createDownloadController(() => list, await loggedInClient());
    const notices = await controller.confirmBulkDownload(new Set([2, 1]), vi.fn());
    expect(shell.invocations('gdtf_download_file').map((call) => call.rid)).toEqual([2, 1]);
    expect(notices).toEqual([{ kind: 'success', text: 'Download complete: 2 fixtures added to library' }]);
    expect(JSON.parse(shell.readText(INDEX)!).fixtures.map((entry: GdtfRevision) => entry.rid)).toEqual([2, 1]);
  });
});
