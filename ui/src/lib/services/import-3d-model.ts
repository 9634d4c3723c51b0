// Brings a model file chosen by the user into `3d files` and answers the record that names it.
import { dialog, invoke } from '$lib/shell';
import { getDataDirectory } from './settings';
import { formatFromExtension, MODEL_EXTENSIONS } from './model-formats';

interface AssetCopyResponse {
  success: boolean;
  relative_path?: string;
  error?: string;
}

export interface ImportedModelFile {
  relativePath: string;
  format: string;
}

export async function import3DModelFile(): Promise<ImportedModelFile | null> {
  const dataDir = getDataDirectory();
  if (!dataDir) throw new Error('Data directory not configured — open Settings first.');
  const picked = await dialog.open({
    multiple: false,
    directory: false,
    filters: [{ name: '3D Models', extensions: [...MODEL_EXTENSIONS] }]
  });
  if (typeof picked !== 'string') return null;
  const format = formatFromExtension(picked);
  if (!format) throw new Error(`Unsupported file extension: ${picked}`);
  const answer = await invoke<AssetCopyResponse>('copy_3d_asset', { sourcePath: picked, dataDir });
  if (!answer.success) throw new Error(answer.error || 'Asset copy failed');
  return { relativePath: String(answer.relative_path), format };
}
