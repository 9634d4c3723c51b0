// The one client of the online fixture library; none of its operations throws.
import { invoke } from '$lib/shell';
import { errorText } from '../errors';
import type { GdtfDownloadResponse, GdtfListResponse, GdtfLoginResponse, GdtfMode, GdtfRevision } from './records';

const NOT_AUTHENTICATED = "Non authentifié. Veuillez vous connecter d'abord.";
// The answer to a list or download whose session the service no longer knows (HTTP 401).
export const SESSION_EXPIRED = 'Non autorisé. Veuillez vous connecter.';
const SIZE_UNITS = ['B', 'KB', 'MB', 'GB'];

const or = <T>(value: T | null | undefined, fallback: T): T => (value === undefined || value === null ? fallback : value);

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

  // An answer that says the session ended clears the login, so the page asks for one again.
  private noteExpiry<T extends { result: boolean; error?: string }>(answer: T): T {
    if (!answer.result && answer.error === SESSION_EXPIRED && this.isAuthenticated) {
      this.isAuthenticated = false;
      for (const listener of [...this.expiryListeners]) listener(answer.error);
    }
    return answer;
  }

  async login(user: string, password: string): Promise<GdtfLoginResponse> {
    try {
      const answer = await invoke<GdtfLoginResponse>('gdtf_login', { user, password });
      if (answer.result) this.isAuthenticated = true;
      return answer;
    } catch (error) {
      console.error('Erreur lors du login GDTF Share:', errorText(error));
      return { result: false, error: 'Erreur de connexion' };
    }
  }

  // The revision with its keys in the record's order, whatever order they arrived in; the
  // optional keys without a value are left out.
  normalizeRevision(revision: GdtfRevision): GdtfRevision {
    const normalized: GdtfRevision = {
      rid: or(revision.rid, 0),
      fixture: or(revision.fixture, 'Unknown'),
      manufacturer: or(revision.manufacturer, 'Unknown'),
      revision: or(revision.revision, '0.0'),
      creationDate: revision.creationDate,
      lastModified: revision.lastModified,
      uploader: or(revision.uploader, 'User'),
      rating: or(revision.rating, '0'),
      version: or(revision.version, '0.0'),
      creator: revision.creator,
      uuid: revision.uuid,
      filesize: or(revision.filesize, 0),
      modes: or(revision.modes, [] as GdtfMode[]).map((mode) => ({
        name: or(mode.name, 'Unknown'),
        dmxfootprint: or(mode.dmxfootprint, 0)
      }))
    };
    for (const key of ['creator', 'uuid', 'creationDate', 'lastModified'] as const) {
      if (normalized[key] === null || normalized[key] === undefined) delete normalized[key];
    }
    return normalized;
  }

  async getList(): Promise<GdtfListResponse> {
    if (!this.isAuthenticated) return { result: false, error: NOT_AUTHENTICATED };
    try {
      const answer = await invoke<GdtfListResponse>('gdtf_get_list');
      if (answer.result && answer.list) answer.list = answer.list.map((revision) => this.normalizeRevision(revision));
      return this.noteExpiry(answer);
    } catch (error) {
      console.error('Erreur lors de la récupération de la liste:', errorText(error));
      return { result: false, error: 'Erreur de récupération' };
    }
  }

  async downloadFile(rid: number, outputPath: string): Promise<GdtfDownloadResponse> {
    if (!this.isAuthenticated) return { result: false, error: NOT_AUTHENTICATED };
    try {
      return this.noteExpiry(await invoke<GdtfDownloadResponse>('gdtf_download_file', { rid, outputPath }));
    } catch (error) {
      console.error('Erreur lors du téléchargement:', errorText(error));
      return { result: false, error: 'Erreur de téléchargement' };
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
    return [...new Set(list.map((revision) => revision.manufacturer))].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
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
