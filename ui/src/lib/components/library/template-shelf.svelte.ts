// One list of scene-library templates as a drawer shows it: loaded when created,
// reloaded after each change, every failure shown as an error toast.
import { notifications } from '$lib/services/notifications.svelte';
import { loadSceneLibrary, type LibrarySaveResult, type SceneLibraryIndex } from '$lib/services/scene-library';

export interface TemplateShelfOptions<T extends { name: string }> {
  list: (index: SceneLibraryIndex) => T[];
  save?: (template: T) => Promise<LibrarySaveResult>;
  remove: (name: string) => Promise<LibrarySaveResult>;
  saveFailure?: string;
  removeFailure: string;
}

export class TemplateShelf<T extends { name: string }> {
  // Raw: templates are copied with structuredClone when placed, which a reactive proxy refuses.
  templates = $state.raw<T[]>([]);

  constructor(private readonly options: TemplateShelfOptions<T>) {}

  async reload(): Promise<void> {
    this.templates = this.options.list(await loadSceneLibrary());
  }

  async export(template: T): Promise<void> {
    const result = await this.options.save!(template);
    if (!result.success) {
      notifications.error(result.error || this.options.saveFailure!);
      return;
    }
    notifications.success(`Exported '${template.name}' to local library`);
    await this.reload();
  }

  async remove(name: string): Promise<void> {
    const result = await this.options.remove(name);
    if (!result.success) {
      notifications.error(result.error || this.options.removeFailure);
      return;
    }
    await this.reload();
  }

  find(name: string): T | undefined {
    return this.templates.find((template) => template.name === name);
  }
}
