// The state of a show page over the show index. Its operations hand back what the user is to be
// told; the page shows it.
import { dialog } from '$lib/shell';
import { errorText } from './errors';
import { pendingMvrPath, pickMvrFile, showNameFromMvrPath } from './mvr-file';
import type { Notice } from './notice';
import { addShow, changeShow, createShowRecord, deleteShow, loadShowIndex, type ShowRecord } from './show-index';
import { missingShowFiles } from './show-files';

export type ShowsController = ReturnType<typeof createShowsController>;

export const editorRoute = (id: string) => `/shows/${encodeURIComponent(id)}`;

const failure = (text: string): Notice[] => [{ kind: 'error', text }];

export function createShowsController() {
  let shows = $state<ShowRecord[]>([]);
  let isLoading = $state(true);
  // Why the index could not be read at the last load; the pages say it in place of their list.
  let loadError = $state<string | null>(null);
  // The ids of the shows whose document file is missing.
  let missing = $state.raw<ReadonlySet<string>>(new Set());

  async function load(): Promise<Notice[]> {
    isLoading = true;
    try {
      const loaded = await loadShowIndex();
      missing = await missingShowFiles(loaded);
      shows = loaded;
      loadError = null;
      return [];
    } catch (error) {
      loadError = `Could not read shows list: ${errorText(error)}`;
      return failure(loadError);
    } finally {
      isLoading = false;
    }
  }

  // Adds a new record; gives it when written, or why not.
  async function addNew(name: string, description: string): Promise<{ record: ShowRecord } | { notices: Notice[] }> {
    try {
      const record = createShowRecord(name, description);
      if (await addShow(record)) return { record };
      return { notices: failure('Error creating show') };
    } catch (error) {
      return { notices: failure(`Error creating show: ${errorText(error)}`) };
    }
  }

  async function create(name: string, description: string): Promise<Notice[]> {
    const added = await addNew(name, description);
    return 'record' in added ? load() : added.notices;
  }

  // Opens the new show's editor as a new document, after the optional step.
  async function createAndNavigate(name: string, description: string, beforeLeave?: (record: ShowRecord) => void): Promise<Notice[]> {
    const added = await addNew(name, description);
    if (!('record' in added)) return added.notices;
    const notices = await load();
    beforeLeave?.(added.record);
    window.location.assign(editorRoute(added.record.id));
    return notices;
  }

  // Writes only the fields that differ from the record as listed, over the record as the file
  // holds it now, so what another window wrote since this page loaded stays.
  async function update(id: string, changes: Partial<ShowRecord>): Promise<{ saved: boolean; notices: Notice[] }> {
    const place = shows.findIndex((show) => show.id === id);
    if (place < 0) return { saved: false, notices: [] };
    const listed = shows[place];
    const changed = Object.fromEntries(Object.entries(changes).filter(([key, value]) => listed[key] !== value));
    shows[place] = { ...listed, ...changed, modified: new Date().toISOString() };
    try {
      if (await changeShow(id, changed)) return { saved: true, notices: await load() };
      return { saved: false, notices: failure('Error saving changes') };
    } catch (error) {
      return { saved: false, notices: failure(`Error saving changes: ${errorText(error)}`) };
    }
  }

  async function remove(id: string): Promise<Notice[]> {
    try {
      const confirmed = await dialog.confirm('Are you sure you want to delete this show?', {
        title: 'Delete Show',
        kind: 'warning'
      });
      if (!confirmed) return [];
      await deleteShow(id);
    } catch (error) {
      return failure(`Error deleting show: ${errorText(error)}`);
    }
    return load();
  }

  return {
    get shows(): readonly ShowRecord[] {
      return shows;
    },
    get isLoading(): boolean {
      return isLoading;
    },
    get loadError(): string | null {
      return loadError;
    },
    get missing(): ReadonlySet<string> {
      return missing;
    },
    load,
    create,
    createAndNavigate,
    update,
    remove
  };
}

// "Import MVR": the editor of a new show named after the picked archive imports it; the show
// joins the list once its document is written, so an import that does not finish leaves the
// list as it was.
export async function importMvrAsNewShow(): Promise<Notice[]> {
  let path: string | null;
  try {
    path = await pickMvrFile();
  } catch (error) {
    console.error('[mvrImport] open dialog failed:', errorText(error));
    return failure(`Error creating show: ${errorText(error)}`);
  }
  if (path === null) return [];
  const record = createShowRecord(showNameFromMvrPath(path), 'Imported from MVR');
  pendingMvrPath.set(path, record);
  window.location.assign(editorRoute(record.id));
  return [];
}
