import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { fakeShell } from '$lib/services/test-support';
import { newSceneManager, silenceConsole } from '../show-document/show-fixture.testing';
import { readShowFile, UNREADABLE_SHOW_FILE } from './open-show';

const PATH = '/data/KALVERIN_data/shows/json/rig.json';

beforeEach(silenceConsole);
afterEach(() => {
  setTransport(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('reading a show file', () => {
  it.each([
    ['a truncated file', '{"name": "Rig", "objects": [', UNREADABLE_SHOW_FILE],
    ['a show wrapped in a list', '[{"name": "Rig", "objects": []}]', 'The show file does not hold a show document.'],
    ['a bare number', '42', 'The show file does not hold a show document.'],
    ['objects that are null', '{"name": "Rig", "objects": null}', 'The show file is damaged: its "objects" entry is not a list.'],
    ['objects that are a record', '{"name": "Rig", "objects": {"a": {}}}', 'The show file is damaged: its "objects" entry is not a list.'],
    ['no objects', '{"name": "Rig"}', 'The show file is damaged: its "objects" entry is not a list.'],
    ['views that are text', '{"objects": [], "views": "wide"}', 'The show file is damaged: its "views" entry is not a list.'],
    ['settings that are a list', '{"objects": [], "settings": [10]}', 'The show file is damaged: its "settings" entry is not a record.']
  ])('refuses %s with a sentence', async (_, text, error) => {
    fakeShell({ 'fs.read_file': () => ({ data: new TextEncoder().encode(text), version: 'v1' }) });
    const sceneManager = newSceneManager();
    expect(await readShowFile(sceneManager, PATH)).toEqual({ error });
  });

  it('answers a show document', async () => {
    const document = { name: 'Rig', objects: [], views: null, settings: { gridSize: 20 } };
    fakeShell({ 'fs.read_file': () => ({ data: new TextEncoder().encode(JSON.stringify(document)), version: 'v1' }) });
    expect(await readShowFile(newSceneManager(), PATH)).toEqual({ document });
  });
});
