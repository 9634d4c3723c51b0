// What the show pages run: the controller's operations and the MVR import, each showing the
// notices it hands back as toasts.
import type { Notice } from '$lib/services/notice';
import type { ShowRecord } from '$lib/services/show-index';
import { importMvrAsNewShow, type ShowsController } from '$lib/services/shows-controller.svelte';
import { showNotices } from '../frame/show-notices';

const shown =
  <A extends unknown[]>(run: (...args: A) => Promise<Notice[]>) =>
  async (...args: A): Promise<void> =>
    showNotices(await run(...args));

export function showPageActions(controller: ShowsController) {
  return {
    load: shown(controller.load),
    create: shown(controller.create),
    createAndNavigate: shown(controller.createAndNavigate),
    remove: shown(controller.remove),
    importMvr: shown(importMvrAsNewShow),
    // Whether the changes were written.
    async update(id: string, changes: Partial<ShowRecord>): Promise<boolean> {
      const { saved, notices } = await controller.update(id, changes);
      showNotices(notices);
      return saved;
    }
  };
}
