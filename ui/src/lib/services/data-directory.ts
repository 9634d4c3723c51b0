// The data-folder commands, as every subsystem calls them; none of these throws.
import { invoke } from '$lib/shell';
import { getDataLayout } from './data-layout';
import { errorText } from './errors';
import { getDataDirectory, isDataDirectoryConfigured } from './settings';

export interface DirectoryStructureResult {
  success: boolean;
  error?: string;
}

async function structureCommand(command: string, rootPath: string): Promise<DirectoryStructureResult> {
  try {
    return await invoke<DirectoryStructureResult>(command, { rootPath });
  } catch (error) {
    console.error(`[dataDirectory] ${command} failed:`, errorText(error));
    return { success: false, error: 'Erreur inconnue' };
  }
}

export const createDataDirectoryStructure = (rootPath: string) =>
  structureCommand('create_data_directory_structure', rootPath);

export const checkDataDirectoryStructure = (rootPath: string) =>
  structureCommand('check_data_directory_structure', rootPath);

export function getGdtfFilesDirectory(): string | null {
  return isDataDirectoryConfigured() ? getDataLayout(getDataDirectory()).gdtfFiles : null;
}

export type DataDirectoryReadiness = { ready: true } | { ready: false; error: string };

export async function checkDataDirectoryReady(): Promise<DataDirectoryReadiness> {
  if (!isDataDirectoryConfigured()) return { ready: false, error: 'Répertoire de données non configuré' };
  const check = await checkDataDirectoryStructure(getDataDirectory());
  return check.success ? { ready: true } : { ready: false, error: "La structure de répertoires n'existe pas" };
}
