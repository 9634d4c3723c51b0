// The one client of the online fixture library; none of its operations throws.
import { invoke, invokeText, type AnswerText } from '$lib/shell';
import { errorText } from '../errors';
import { readListBetweenFrames } from './list-reader';
import type { GdtfDownloadResponse, GdtfLoginResponse, GdtfRevision } from './records';
import { getManufacturers, normalizeRevision, type RevisionListAnswer } from './revision-list-reading';

const NOT_AUTHENTICATED = "Non authentifié. Veuillez vous connecter d'abord.";
// The answer to a list or download whose session the service no longer knows (HTTP 401).
export const SESSION_EXPIRED = 'Non autorisé. Veuillez vous connecter.';
// What the page says in its place.
export const SESSION_ENDED = 'Your GDTF Share session has ended — please log in again.';
// A command whose request the service left unanswered says so in its text; the page then
// says this in place of its fixed text.
const NO_ANSWER_PHRASE = 'the service did not answer';
export const NO_ANSWER = 'GDTF Share did not answer — check the connection and try again.';
const SIZE_UNITS = ['B', 'KB', 'MB', 'GB'];

// The text the page shows for a rejected command: `fixed`, unless the service did not answer.
function failureText(error: unknown, fixed: string): string {
  return errorText(error).includes(NO_ANSWER_PHRASE) ? NO_ANSWER : fixed;
}

function compareValues(a: unknown, b: unknown): number {
  if (typeof a === 'string' && typeof b === 'string') return a.localeCompare(b);
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return 0;
}

export class GDTFShareClient {
  isAuthenticated = false;
  private expiryListeners = new Set<(text: string) => void>();

  // Hears the service end the session; answers the unsubscribe.
  onSessionExpired(listener: (text: string) => void): () => void {
    this.expiryListeners.add(listener);
    return () => void this.expiryListeners.delete(listener);
  }

  // An answer that says the session ended clears the login, so the page asks for one again,
  // and says so in words.
  private noteExpiry<T extends { result: boolean; error?: string }>(answer: T): T {
    if (answer.result || answer.error !== SESSION_EXPIRED) return answer;
    if (this.isAuthenticated) {
      this.isAuthenticated = false;
      for (const listener of [...this.expiryListeners]) listener(SESSION_ENDED);
    }
    return { ...answer, error: SESSION_ENDED };
  }

  async login(user: string, password: string): Promise<GdtfLoginResponse> {
    try {
      const answer = await invoke<GdtfLoginResponse>('gdtf_login', { user, password });
      if (answer.result) this.isAuthenticated = true;
      return answer;
    } catch (error) {
      console.error('Erreur lors du login GDTF Share:', errorText(error));
      return { result: false, error: failureText(error, 'Erreur de connexion') };
    }
  }

  normalizeRevision(revision: GdtfRevision): GdtfRevision {
    return normalizeRevision(revision);
  }

  // The list, normalised, each revision with its search text, and its manufacturers: read a
  // few runs per task, so a list of any size costs the page no frames.
  async getList(): Promise<RevisionListAnswer> {
    if (!this.isAuthenticated) return { result: false, error: NOT_AUTHENTICATED };
    let text: AnswerText;
    try {
      text = await invokeText('gdtf_get_list');
    } catch (error) {
      console.error('Erreur lors de la récupération de la liste:', errorText(error));
      return { result: false, error: failureText(error, 'Erreur de récupération') };
    }
    try {
      return this.noteExpiry(await readListBetweenFrames(text));
    } catch (error) {
      console.error('Erreur lors de la lecture de la liste:', errorText(error));
      return { result: false, error: 'Erreur de récupération' };
    }
  }

  async downloadFile(rid: number, outputPath: string): Promise<GdtfDownloadResponse> {
    if (!this.isAuthenticated) return { result: false, error: NOT_AUTHENTICATED };
    try {
      return this.noteExpiry(await invoke<GdtfDownloadResponse>('gdtf_download_file', { rid, outputPath }));
    } catch (error) {
      console.error('Erreur lors du téléchargement:', errorText(error));
      return { result: false, error: failureText(error, 'Erreur de téléchargement') };
    }
  }

  async logout(): Promise<void> {
    try {
      await invoke('gdtf_logout');
      this.isAuthenticated = false;
    } catch (error) {
      console.error('Erreur lors de la déconnexion:', errorText(error));
    }
  }

  isLoggedIn(): boolean {
    return this.isAuthenticated;
  }

  searchRevisions(list: GdtfRevision[], term: string): GdtfRevision[] {
    const wanted = term.toLowerCase();
    return list.filter((revision) =>
      [revision.fixture, revision.manufacturer, revision.revision, revision.uuid ?? ''].some((text) => text.toLowerCase().includes(wanted))
    );
  }

  filterByManufacturer(list: GdtfRevision[], manufacturer: string): GdtfRevision[] {
    return list.filter((revision) => revision.manufacturer === manufacturer);
  }

  sortRevisions(list: GdtfRevision[], key: keyof GdtfRevision, ascending = true): GdtfRevision[] {
    const sign = ascending ? 1 : -1;
    return [...list].sort((a, b) => sign * compareValues(a[key], b[key]));
  }

  getManufacturers(list: GdtfRevision[]): string[] {
    return getManufacturers(list);
  }

  // Sizes of 1024 GB and more stay in GB.
  formatFileSize(bytes: number | null | undefined): string {
    if (!bytes) return '0 B';
    const unit = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), SIZE_UNITS.length - 1);
    return `${(bytes / 1024 ** unit).toFixed(2)} ${SIZE_UNITS[unit]}`;
  }

  formatDate(seconds: number | null | undefined): string {
    if (!seconds) return 'Unknown';
    return new Date(seconds * 1000).toLocaleDateString('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });
  }
}

export const gdtfShareClient = new GDTFShareClient();
