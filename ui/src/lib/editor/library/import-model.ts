// "Import 3D Model…": a model file chosen and copied into `3d files`, placed as a scene object.
import { errorText } from '$lib/services/errors';
import { import3DModelFile } from '$lib/services/import-3d-model';
import { notifications } from '$lib/services/notifications.svelte';
import { placeSceneObjectGeometry, type PlaceHandler, type PlacementScene } from './object-placement';

// A cancelled dialog places nothing and says nothing.
export async function importModelFile(sceneManager: PlacementScene | null, place: PlaceHandler): Promise<void> {
  try {
    const file = await import3DModelFile();
    if (!file) return;
    placeSceneObjectGeometry({ kind: 'import', relativePath: file.relativePath, format: file.format }, sceneManager, place);
    if (file.format === 'dae') notifications.info('3D import — textures were ignored');
  } catch (error) {
    console.error('[LibraryDrawer] import failed:', error);
    notifications.error(`Import failed: ${errorText(error)}`);
  }
}
