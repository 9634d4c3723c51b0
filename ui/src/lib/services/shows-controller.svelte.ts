// The state of a show page over the show index.
import { dialog } from '$lib/shell';
import { errorText } from './errors';
import { pendingMvrPath, pickMvrFile, showNameFromMvrPath } from './mvr-file';
import { notifications } from './notifications.svelte';
import { addShow, changeShow, createShowRecord, deleteShow, loadShowIndex, type ShowRecord } from './show-index';
import { missingShowFiles } from './show-files';

export type ShowsController = ReturnType<typeof createShowsController>;

export const editorRoute = (id: string) => `/shows/${encodeURIComponent(id)}`;

export function createShowsController() {
  let shows = $state<ShowRecord[]>([]);
  let isLoading = $state(true);
  // Why the index could not be read at the last load; the pages say it in place of their list.
  let loadError = $state<string | null>(null);
  // The ids of the shows whose document file is missing.
  let missing = $state.raw<ReadonlySet<string>>(new Set());

  async function load(): Promise<void> {
    isLoading = true;
    try {
      const loaded = await loadShowIndex();
      missing = await missingShowFiles(loaded);
      shows = loaded;
      loadError = null;
    } catch (error) {
      loadError = `Could not read shows list: ${errorText(error)}`;
      notifications.error(loadError);
    } finally {
      isLoading = false;
    }
  }

  // Adds a new record; gives it when written, or null after the toast.
  async function addNew(name: string, description: string): Promise<ShowRecord | null> {
    try {
      const record = createShowRecord(name, description);
      if (await addShow(record)) return record;
      notifications.error('Error creating show');
    } catch (error) {
      notifications.error(`Error creating show: ${errorText(error)}`);
    }
    return null;
  }

  async function create(name: string, description: string): Promise<void> {
    if (await addNew(name, description)) await load();
  }

  // Opens the new show's editor as a new document, after the optional step.
  async function createAndNavigate(name: string, description: string, beforeLeave?: (record: ShowRecord) => void): Promise<void> {
    const record = await addNew(name, description);
    if (!record) return;
    await load();
    beforeLeave?.(record);
    window.location.assign(editorRoute(record.id));
  }

  // Writes only the fields that differ from the record as listed, over the record as the file
  // holds it now, so what another window wrote since this page loaded stays.
  async function update(id: string, changes: Partial<ShowRecord>): Promise<boolean> {
    const place = shows.findIndex((show) => show.id === id);
    if (place < 0) return false;
    const listed = shows[place];
    const changed = Object.fromEntries(Object.entries(changes).filter(([key, value]) => listed[key] !== value));
    shows[place] = { ...listed, ...changed, modified: new Date().toISOString() };
    try {
      if (await changeShow(id, changed)) {
        await load();
        return true;
      }
      notifications.error('Error saving changes');
    } catch (error) {
      notifications.error(`Error saving changes: ${errorText(error)}`);
    }
    return false;
  }

  async function remove(id: string): Promise<void> {
    try {
      const confirmed = await dialog.confirm('Are you sure you want to delete this show?', {
        title: 'Delete Show',
        kind: 'warning'
      });
      if (!confirmed) return;
      await deleteShow(id);
      await load();
    } catch (error) {
      notifications.error(`Error deleting show: ${errorText(error)}`);
    }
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
export async function importMvrAsNewShow(): Promise<void> {
  let path: string | null;
  try {
    path = await pickMvrFile();
  } catch (error) {
    console.error('[mvrImport] open dialog failed:', errorText(error));
    notifications.error(`Error creating show: ${errorText(error)}`);
    return;
  }
  if (path === null) return;
  const record = createShowRecord(showNameFromMvrPath(path), 'Imported from MVR');
  pendingMvrPath.set(path, record);
  window.location.assign(editorRoute(record.id));
}
