// Reads the revision list's answer into what the browser page uses: the revisions filled
// with display defaults and given their search texts, and the manufacturers of the filter.
import type { AnswerText } from '$lib/shell';
import { listRuns } from './list-runs';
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

// Reads the answer of `gdtf_get_list` from its JSON text run by run: yields each run of
// revisions, listed, as soon as it is read. Answers the rest of the answer, with the
// manufacturers when it lists revisions; throws when the text is no JSON.
export function* revisionRuns(text: AnswerText, runLength: number): Generator<SearchableRevision[], ListAnswerRest, void> {
  const manufacturers: string[] = [];
  const runs = listRuns(text, runLength);
  for (let run = runs.next(); ; run = runs.next()) {
    if (run.done) {
      const { listed, ...answer } = run.value;
      if (!answer.result || !listed) return { ...answer, listed: false };
      return { ...answer, manufacturers: distinctSorted(manufacturers), listed: true };
    }
    const revisions = listedRevisions(run.value);
    for (const revision of revisions) manufacturers.push(revision.manufacturer);
    yield revisions;
  }
}
