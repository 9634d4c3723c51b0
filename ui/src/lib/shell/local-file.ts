// The URL under which the local-file scheme serves a file inside the scopes.
export const LOCAL_FILE_SCHEME = 'kalverin-file';

export function localFileUrl(path: string): string {
  const encoded = path
    .split('/')
    .map((segment) => encodeURIComponent(segment))
    .join('/');
  return `${LOCAL_FILE_SCHEME}://localhost${encoded.startsWith('/') ? '' : '/'}${encoded}`;
}
