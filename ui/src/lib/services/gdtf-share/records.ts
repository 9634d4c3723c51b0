// The online library's records, with the service's own keys.
export interface GdtfMode {
  name: string;
  dmxfootprint?: number | null;
}

export interface GdtfRevision {
  rid: number;
  fixture: string;
  manufacturer: string;
  revision: string;
  creationDate?: number | null;
  lastModified?: number | null;
  uploader: string;
  rating: string;
  version: string;
  creator?: string | null;
  uuid?: string | null;
  filesize?: number | null;
  modes?: GdtfMode[] | null;
}

export interface GdtfLoginResponse {
  result: boolean;
  notice?: string;
  error?: string;
}

export interface GdtfListResponse {
  result: boolean;
  timestamp?: number;
  list?: GdtfRevision[];
  error?: string;
}

export interface GdtfDownloadResponse {
  result: boolean;
  filePath?: string;
  error?: string;
}
