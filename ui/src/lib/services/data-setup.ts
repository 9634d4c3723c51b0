// Decisions of the data-folder set-up: when it is needed, and what confirming a folder does.
import { checkDataDirectoryStructure, createDataDirectoryStructure } from './data-directory';
import { getDataDirectory, isDataDirectoryConfigured, storeDataDirectory } from './settings';

export async function dataFolderNeedsSetup(): Promise<boolean> {
  if (!isDataDirectoryConfigured()) return true;
  return !(await checkDataDirectoryStructure(getDataDirectory())).success;
}

export type SetupOutcome = { ok: true } | { ok: false; error: string };

// Checks the folder, creates the structure only when the check fails, and stores the folder on success.
export async function confirmDataFolder(folder: string): Promise<SetupOutcome> {
  if (folder === '') return { ok: false, error: 'Please select a directory' };
  if (!(await checkDataDirectoryStructure(folder)).success) {
    const created = await createDataDirectoryStructure(folder);
    if (!created.success) return { ok: false, error: created.error || 'Error creating directory structure' };
  }
  storeDataDirectory(folder);
  return { ok: true };
}
