// Reads a saved show's file for the editor and checks that it holds a show.
import type { SceneManager } from '../core';
import type { ShowDocument } from '../show-document';
import { showDocumentProblem } from '../show-document/document-shape';

// The document, or the sentence that the page shows in place of the show.
export type ReadShow = { document: ShowDocument } | { error: string };

export const UNREADABLE_SHOW_FILE = 'Could not read the show file — it may be missing or corrupt.';

export async function readShowFile(sceneManager: SceneManager, path: string): Promise<ReadShow> {
  const document = await sceneManager.loadShow(path);
  if (!document) return { error: UNREADABLE_SHOW_FILE };
  const problem = showDocumentProblem(document);
  return problem ? { error: problem } : { document: document as ShowDocument };
}
