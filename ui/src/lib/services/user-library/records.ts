// The user fixture library: one index of the GDTF files the user keeps.
import type { GdtfMode, GdtfRevision } from '../gdtf-share/records';

export interface UserLibraryEntry extends GdtfRevision {
  filePath: string;
  downloadedAt: number;
}

export interface UserLibrary {
  fixtures: UserLibraryEntry[];
  lastUpdate: number;
}

export interface ScannedFixture {
  filePath: string;
  fileSize: number;
  fixtureName: string;
  manufacturer: string;
  dataVersion: string;
  modes: GdtfMode[];
}

export type { LibraryWriteResult } from '../library-index';

export interface LibrarySyncResult {
  success: boolean;
  addedCount: number;
  removedCount: number;
  skippedCount: number;
  error?: string;
}

export const emptyLibrary = (): UserLibrary => ({ fixtures: [], lastUpdate: 0 });
