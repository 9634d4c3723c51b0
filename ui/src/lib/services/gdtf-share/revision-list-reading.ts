// Reads the revision list's answer into what the browser page uses: the revisions filled
// with display defaults and given their search texts, and the manufacturers of the filter.
// Pure, so it runs in the list worker as well as on the page.
import { readListInRuns } from './list-runs';
import type { GdtfListResponse, GdtfMode, GdtfRevision } from './records';
import { searchText, type SearchableRevision } from './revision-text';

// The list answer as the page keeps it.
export interface RevisionListAnswer extends Omit<GdtfListResponse, 'list'> {
  list?: SearchableRevision[];
  // The distinct manufacturers of `list`, in the filter's order.
  manufacturers?: string[];
}

const or = <T>(value: T | null | undefined, fallback: T): T => (value === undefined || value === null ? fallback : value);

// The revision with its keys in the record's order, whatever order they arrived in, its empty
// fields filled with display defaults; the optional keys without a value are left out. Built
// key by key, never deleting one, so records of one shape stay fast to read and write.
export function normalizeRevision(revision: GdtfRevision): GdtfRevision {
  const normalized: GdtfRevision = {
    rid: or(revision.rid, 0),
    fixture: or(revision.fixture, 'Unknown'),
    manufacturer: or(revision.manufacturer, 'Unknown'),
    revision: or(revision.revision, '0.0')
  } as GdtfRevision;
  if (revision.creationDate != null) normalized.creationDate = revision.creationDate;
  if (revision.lastModified != null) normalized.lastModified = revision.lastModified;
  normalized.uploader = or(revision.uploader, 'User');
  normalized.rating = or(revision.rating, '0');
  normalized.version = or(revision.version, '0.0');
  if (revision.creator != null) normalized.creator = revision.creator;
  if (revision.uuid != null) normalized.uuid = revision.uuid;
  normalized.filesize = or(revision.filesize, 0);
  normalized.modes = or(revision.modes, [] as GdtfMode[]).map((mode) => ({ name: or(mode.name, 'Unknown'), dmxfootprint: or(mode.dmxfootprint, 0) }));
  return normalized;
}

// The distinct names, sorted by UTF-16 code units (capitals first).
export function distinctSorted(names: Iterable<string>): string[] {
  return [...new Set(names)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// The distinct manufacturers, in the filter's order.
export const getManufacturers = (list: GdtfRevision[]): string[] => distinctSorted(list.map((revision) => revision.manufacturer));

// Revisions as the page lists them: normalised, each with its search text.
export function listedRevisions(list: GdtfRevision[]): SearchableRevision[] {
  return list.map((revision) => {
    const record = normalizeRevision(revision) as SearchableRevision;
    record.__search = searchText(record);
    return record;
  });
}

// What a list answer holds besides its revisions, and whether it lists any.
export type ListAnswerRest = Omit<RevisionListAnswer, 'list'> & { listed: boolean };

// Reads the answer of `gdtf_get_list` from its JSON text run by run: each run of revisions,
// listed, goes to `onRun` as soon as it is read. Answers the rest of the answer, with the
// manufacturers when it lists revisions; throws when the text is no JSON.
export function readRevisionRuns(text: string, runLength: number, onRun: (revisions: SearchableRevision[]) => void): ListAnswerRest {
  const manufacturers: string[] = [];
  const { listed, ...answer } = readListInRuns(text, runLength, (run) => {
    const revisions = listedRevisions(run);
    for (const revision of revisions) manufacturers.push(revision.manufacturer);
    onRun(revisions);
  });
  if (!answer.result || !listed) return { ...answer, listed: false };
  return { ...answer, manufacturers: distinctSorted(manufacturers), listed: true };
}

// The answer of `gdtf_get_list` from its JSON text, read at once.
export function readRevisionList(text: string): RevisionListAnswer {
  const list: SearchableRevision[] = [];
  const { listed, ...answer } = readRevisionRuns(text, Number.POSITIVE_INFINITY, (revisions) => {
    for (const revision of revisions) list.push(revision);
  });
  return listed ? { ...answer, list } : answer;
}
