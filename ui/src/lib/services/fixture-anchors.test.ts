import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Handler = (args: Record<string, unknown>) => unknown;
const ANCHORS_PATH = '/home/u/plans/KALVERIN_data/settings/fixture-anchors.json';

// A fresh front-end run: new module state, a settings record and a fake native side.
async function freshRun(handlers: Record<string, Handler>, dataDirectory = '/home/u/plans') {
  vi.resetModules();
  const items = new Map([['kalverin_settings', JSON.stringify({ dataDirectory })]]);
  vi.stubGlobal('localStorage', { getItem: (key: string) => items.get(key) ?? null });
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const shell = await import('$lib/shell');
  shell.setTransport(async (message) => {
    if (message.kind !== 'invoke') throw 'unexpected plug-in call';
    calls.push({ cmd: message.cmd, args: message.args });
    const handler = handlers[message.cmd];
    if (!handler) throw `Command ${message.cmd} not found`;
    return handler(message.args);
  });
  return { anchors: await import('./fixture-anchors'), calls };
}

// A settings file held in memory behind read_settings_file / write_settings_file.
function settingsFile(initial: string | null) {
  const file = { content: initial };
  const handlers: Record<string, Handler> = {
    read_settings_file: () => ({ success: true, content: file.content }),
    write_settings_file: ({ content }) => {
      file.content = content as string;
      return { success: true };
    }
  };
  return { file, handlers };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('fixture anchors', () => {
  it('normalises every coordinate into the limits', async () => {
    const { anchors } = await freshRun({});
    const cases: [unknown, { x: number; y: number; z: number }][] = [
      [{ x: 12, y: '0.5', z: null }, { x: 10, y: 0.5, z: 0 }],
      [{ x: 'abc', y: 1, z: -20 }, { x: 0, y: 1, z: -10 }],
      [{ x: true, y: Infinity }, { x: 1, y: 0, z: 0 }],
      [undefined, { x: 0, y: 0, z: 0 }]
    ];
    for (const [value, expected] of cases) expect(anchors.normalizeFixtureAnchor(value)).toEqual(expected);
  });

  it('reads the file once for every early caller and normalises its entries', async () => {
    const { handlers } = settingsFile(JSON.stringify({ 'A@B.gdtf': { x: 12, y: '0.5', z: null } }));
    const { anchors, calls } = await freshRun(handlers);
    expect(anchors.getFixtureAnchor('A@B.gdtf')).toEqual({ x: 0, y: 0, z: 0 });
    const results = await Promise.all([1, 2, 3].map(() => anchors.loadFixtureAnchors()));
    expect(calls).toEqual([{ cmd: 'read_settings_file', args: { path: ANCHORS_PATH } }]);
    for (const result of results) expect(result).toEqual({ 'A@B.gdtf': { x: 10, y: 0.5, z: 0 } });
    const copy = anchors.getFixtureAnchor('A@B.gdtf');
    copy.x = 3;
    expect(anchors.getFixtureAnchor('A@B.gdtf').x).toBe(10);
  });

  it('creates the file on the first change and keeps both of two overlapping changes', async () => {
    const { file, handlers } = settingsFile(null);
    const { anchors } = await freshRun(handlers);
    const [first, second] = await Promise.all([
      anchors.setFixtureAnchor('One.gdtf', { x: 1, y: 2, z: 3 }),
      anchors.setFixtureAnchor('Two.gdtf', { x: 'x', y: 1, z: -20 })
    ]);
    expect([first, second]).toEqual([{ success: true }, { success: true }]);
    expect(file.content).toBe(
      JSON.stringify({ 'One.gdtf': { x: 1, y: 2, z: 3 }, 'Two.gdtf': { x: 0, y: 1, z: -10 } }, null, 2)
    );
    expect(anchors.getFixtureAnchor('Two.gdtf')).toEqual({ x: 0, y: 1, z: -10 });
  });

  it.each([
    ['a corrupt file', { read_settings_file: () => ({ success: true, content: '{not json' }) }, 'Fixture anchors file is corrupt — will not overwrite it.'],
    ['a failed read', { read_settings_file: () => ({ success: false, error: 'denied' }) }, 'Failed to read fixture anchors file — will not overwrite it:'],
    ['a rejected read', { read_settings_file: () => { throw 'gone'; } }, 'Failed to load fixture anchors — will not overwrite the file:']
  ] as [string, Record<string, Handler>, string][])('after %s reads empty and refuses every save', async (_, reads, logged) => {
    const write = vi.fn(() => ({ success: true }));
    const { anchors } = await freshRun({ ...reads, write_settings_file: write });
    expect(await anchors.loadFixtureAnchors()).toEqual({});
    const refusal = {
      success: false,
      error: 'Fixture anchors file could not be read earlier — refusing to overwrite it. Restart the app and retry.'
    };
    expect(await anchors.setFixtureAnchor('A.gdtf', { x: 1 })).toEqual(refusal);
    expect(await anchors.saveFixtureAnchors({})).toEqual(refusal);
    expect(write).not.toHaveBeenCalled();
    expect(vi.mocked(console.error).mock.calls.map((call) => call[0])).toEqual([logged]);
  });

  it('without a data directory reads nothing and cannot save', async () => {
    const { anchors, calls } = await freshRun({}, '');
    expect(await anchors.loadFixtureAnchors()).toEqual({});
    expect(await anchors.setFixtureAnchor('A.gdtf', {})).toEqual({ success: false, error: 'Data directory not configured' });
    expect(calls).toEqual([]);
  });

  it('passes on a failed or rejected write and keeps the earlier anchors', async () => {
    const cases: [Handler, { success: boolean; error?: string }][] = [
      [() => ({ success: false, error: 'Failed to write settings file: disk full' }), { success: false, error: 'Failed to write settings file: disk full' }],
      [() => { throw new Error('broken pipe'); }, { success: false, error: 'broken pipe' }],
      [() => { throw {}; }, { success: false, error: 'Unknown error' }]
    ];
    for (const [write, expected] of cases) {
      const { anchors } = await freshRun({ read_settings_file: () => ({ success: true, content: null }), write_settings_file: write });
      expect(await anchors.setFixtureAnchor('A.gdtf', { x: 1 })).toEqual(expected);
      expect(anchors.getFixtureAnchor('A.gdtf')).toEqual({ x: 0, y: 0, z: 0 });
    }
  });
});
