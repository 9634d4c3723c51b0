import { SvelteMap } from 'svelte/reactivity';
import { loadArchiveThumbnail } from './fixture-types';

// The archive thumbnail of each fixture-type file, read once per file while the drawer lives:
// a file without one, or one that could not be read, is not asked again.
export class ArchiveThumbnails {
  private readonly images = new SvelteMap<string, string | null>();
  private readonly pending = new Set<string>();

  get(path: string): string | undefined {
    return this.images.get(path) ?? undefined;
  }

  request(path: string): void {
    if (!path || this.images.has(path) || this.pending.has(path)) return;
    this.pending.add(path);
    void loadArchiveThumbnail(path).then((image) => {
      this.pending.delete(path);
      this.images.set(path, image);
    });
  }
}
