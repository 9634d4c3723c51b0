// Opens links and folders with the desktop's default handler, and says which links it opens:
// the same rule as the native side's.
import { pluginCall } from './core';

const OPENED_SCHEMES = new Set(['http', 'https', 'mailto', 'tel']);
const MAIL_FIELDS = new Set(['subject', 'cc', 'body']);
// What may start a field of a mail link.
const MAIL_FIELD_START = /[?&;\r\n]/;
// Control characters, white space and halves of a surrogate pair.
const CONTROL_OR_WHITE_SPACE = /[\p{Cc}\p{Cs}\p{White_Space}]/u;

const asciiLower = (text: string) => text.replace(/[A-Z]/g, (letter) => letter.toLowerCase());

// The URL's scheme in lower case, as schemes compare without letter case; null when the URL
// does not start with one.
export function urlScheme(url: string): string | null {
  const match = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(url);
  return match ? asciiLower(match[1]) : null;
}

// Each %XX escape read as the byte it stands for; null for a broken escape or an encoded NUL.
function percentDecoded(text: string): string | null {
  if (/%(?![0-9A-Fa-f]{2})/.test(text)) return null;
  const decoded = text.replace(/%([0-9A-Fa-f]{2})/g, (_escape, hex: string) => String.fromCharCode(parseInt(hex, 16)));
  return decoded.includes('\0') ? null : decoded;
}

// Whether every field of a mail link only fills the mail (the subject, the copies, the body),
// read as a mail program may read them: after "?", "&", ";" or a line break, once the link is
// percent-decoded. The addresses come first.
function mailFieldsAllowed(link: string): boolean {
  const decoded = percentDecoded(link);
  if (decoded === null) return false;
  const fields = decoded.split(MAIL_FIELD_START).slice(1);
  return fields.every((field) => field === '' || MAIL_FIELDS.has(asciiLower(field.split('=', 1)[0])));
}

// True for a URL whose scheme is http, https, mailto or tel (any letter case), without control
// characters or white space; http and https also need a host, and a mail link's fields may
// only be subject, cc and body.
export function isOpenableUrl(url: string): boolean {
  if (CONTROL_OR_WHITE_SPACE.test(url)) return false;
  const scheme = urlScheme(url);
  if (scheme === null || !OPENED_SCHEMES.has(scheme)) return false;
  const rest = url.slice(scheme.length + 1);
  if (scheme === 'mailto') return mailFieldsAllowed(rest);
  if (scheme === 'tel') return true;
  return rest.length > 2 && rest.startsWith('//') && rest[2] !== '/';
}

export const openUrl = (url: string) => pluginCall<null>('opener.open_url', { url });

export const openPath = (path: string) => pluginCall<null>('opener.open_path', { path });
