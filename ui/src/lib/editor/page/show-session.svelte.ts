// The open show of the editor page: its record, the load of its file or the start of a new
// show, the import the show list left for it, and whether it is ready, failed or unsaved.
import { tick } from 'svelte';
import { showNotices } from '$lib/components/frame/show-notices';
import { errorText } from '$lib/services/errors';
import { loadFixtureAnchors } from '$lib/services/fixture-anchors';
import { drawBuiltShow, markLoadStep } from '$lib/services/load-marks';
import { MISSING_SHOW_FILE, showFileMissing } from '$lib/services/show-files';
import { deleteShow, loadShowIndex, type ShowRecord } from '$lib/services/show-index';
import { initialTechnicalFile, technicalFileStore } from '$lib/services/technical-file';
import type { SceneManager } from '../core';
import { runOnNextFrameOrTimeout } from '../input/next-frame';
import { Manager } from '../managers/manager';
import { loadShowDocument } from '../show-document';
import { runEditorImport, type StartedImport } from '../show-document/mvr-import-step';
import type { SavedView } from '../show-document/records/views';
import { readShowFile } from './open-show';
import { forgetPendingMvrImport, pendingImportRecord, startPendingMvrImport } from './pending-import';

export const CANVAS_MISSING = 'Could not initialize the 3D viewport (canvas missing).';

// What the session asks of the page around it.
export interface ShowSessionPage {
  canvas(): HTMLCanvasElement | undefined;
  createSceneManager(canvas: HTMLCanvasElement): SceneManager;
  // The show is built (loaded or imported): the page re-reads what it lists of it.
  showBuilt(manager: SceneManager): void;
  restoreLastView(view: SavedView): void;
  // The loaded or new show is there: the page wires its tools and lists to it.
  attach(manager: SceneManager, canvas: HTMLCanvasElement): void;
  // Writes the imported show to a file of its own, saying nothing unless it fails.
  saveImportedShow(): Promise<boolean>;
  openLibrary(): void;
}

export class ShowSession extends Manager {
  record = $state<ShowRecord | null>(null);
  // Whether the index holds the record: a show made for an import joins it at its first save.
  listed = false;
  loadingRecord = $state(true);
  // Set once the show cannot be shown; every later write of its file is refused.
  loadError = $state<string | null>(null);
  // The record names a file that is not there.
  fileMissing = $state(false);
  loadingShow = $state(false);
  ready = $state(false);
  importing = $state(false);
  // The import's overlay covers the view until its show is built.
  importCovers = $state(false);
  sceneManager = $state.raw<SceneManager | null>(null);
  // The file manager's flag, the one that says whether the show is unsaved.
  readonly unsaved = $derived(this.sceneManager?.files.hasUnsavedChanges() ?? false);
  private gone = false;

  constructor(private readonly page: ShowSessionPage) {
    super();
  }

  get busy(): boolean {
    return this.importing || this.loadingShow;
  }

  // Finds the show's record, then builds its scene: from its file, or empty, then the archive
  // the show list left for it.
  async open(slug: string): Promise<void> {
    markLoadStep('editor mounted');
    await loadFixtureAnchors();
    try {
      const stored = (await loadShowIndex()).find((show) => show.id === slug);
      this.listed = stored !== undefined;
      this.record = stored ?? pendingImportRecord(slug);
      if (!this.record) console.error(`Show with id ${slug} not found`);
    } catch (error) {
      console.error('Error loading show:', error);
      this.loadError = `Could not read shows index: ${errorText(error)}`;
    } finally {
      this.loadingRecord = false;
    }
    if (!this.record || this.gone) return;
    const pending = this.listed ? null : startPendingMvrImport(this.record.id);
    try {
      await this.build(this.record, pending);
    } catch (error) {
      this.loadError = `Could not initialize the show: ${errorText(error)}`;
      this.markReady();
    }
  }

  private async build(show: ShowRecord, pending: StartedImport | null): Promise<void> {
    this.ready = false;
    await tick();
    const canvas = this.page.canvas();
    if (this.gone) return;
    if (!canvas) {
      this.loadError = CANVAS_MISSING;
      this.markReady();
      return;
    }
    if (show.jsonUrl) {
      this.loadingShow = true;
      await tick();
      if (this.gone) return;
    }
    const manager = this.page.createSceneManager(canvas);
    this.sceneManager = manager;
    markLoadStep('scene manager');
    if (show.jsonUrl) await this.loadSavedShow(manager, show.jsonUrl);
    else this.startNewShow(manager);
    if (this.gone) return;
    this.page.attach(manager, canvas);
    if (pending && this.loadError === null) void this.importMvr(pending);
  }

  // A failure leaves the load error. The show is drawn once it is built and listed, from its
  // saved view, and shown once drawn.
  private async loadSavedShow(manager: SceneManager, path: string): Promise<void> {
    const releaseFrames = manager.holdFrames();
    this.register(releaseFrames);
    const failed = (error: string) => {
      this.loadError = error;
      releaseFrames();
      this.markReady();
    };
    try {
      if (await showFileMissing(path)) {
        this.fileMissing = true;
        return failed(MISSING_SHOW_FILE);
      }
      const read = await readShowFile(manager, path);
      if (this.gone) return;
      if ('error' in read) return failed(read.error);
      const { view: lastView, notices } = await loadShowDocument(manager, read.document);
      if (this.gone) return;
      showNotices(notices);
      this.register(
        runOnNextFrameOrTimeout(async () => {
          if (this.gone) return;
          manager.syncViewportSize();
          if (lastView) this.page.restoreLastView(lastView);
          this.built(manager);
          await drawBuiltShow(releaseFrames, manager);
          if (!this.gone) this.markReady();
        })
      );
    } catch (error) {
      failed(`Could not load show file: ${errorText(error)}`);
    }
  }

  private startNewShow(manager: SceneManager): void {
    technicalFileStore.set(initialTechnicalFile());
    manager.createLayer('Main Layer');
    // A fresh show holds nothing to lose.
    manager.markClean();
    this.markReady();
  }

  // What every built show needs of the managers and the page, once.
  private built(manager: SceneManager): void {
    manager.layerManager.initFromScene();
    this.page.showBuilt(manager);
  }

  private async importMvr(started: StartedImport): Promise<void> {
    const manager = this.sceneManager;
    if (this.importing || !manager || !this.record) return;
    this.importing = true;
    this.importCovers = true;
    try {
      const outcome = await runEditorImport(started, {
        sceneManager: manager,
        showName: this.record.name,
        onBuilt: () => (this.importCovers = false),
        onImported: () => this.built(manager),
        openLibrary: () => this.page.openLibrary()
      });
      if (this.gone) return;
      showNotices(outcome.notices);
      if (outcome.built) {
        // The show joins the list once its document is on the disk; the import's own message
        // stays the one on screen.
        if (await this.page.saveImportedShow()) forgetPendingMvrImport();
      } else {
        // The list never had the show made for the import: nothing here is to be saved.
        this.loadError = outcome.failure;
        forgetPendingMvrImport();
      }
    } finally {
      this.importing = false;
      this.importCovers = false;
    }
  }

  // A record whose file is missing leaves the list; the shows list opens. Answers the failure.
  async removeMissingShow(): Promise<string | null> {
    if (!this.record) return null;
    try {
      await deleteShow(this.record.id);
    } catch (error) {
      return `Error deleting show: ${errorText(error)}`;
    }
    window.location.assign('/shows');
    return null;
  }

  private markReady(): void {
    this.loadingShow = false;
    this.ready = true;
  }

  override dispose(): void {
    this.gone = true;
    super.dispose();
    this.sceneManager?.dispose();
    this.sceneManager = null;
  }
}
