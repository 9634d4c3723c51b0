// The browser page's revision list: loading, filters, search, paging and the selection.
import type { Notice } from '../notice';
import { gdtfShareClient, SESSION_ENDED } from './client';
import { ratingValue, type SearchableRevision } from './revision-text';

export const ITEMS_PER_PAGE = 50;
export const SEARCH_DELAY_MS = 300;
const MANUFACTURER_UPLOADER = 'Manuf.';
const TRUSTED_MIN_RATING = 4;

export interface RevisionFilters {
  selectedManufacturer: string;
  filterByManufacturerUpload: boolean;
  minRating: number;
  filterRealTested: boolean;
  searchTerm: string;
}

// The filters are read once, not per revision: the page's filters are reactive, and each
// read of one costs more than the test it feeds.
export function filterRevisions(revisions: SearchableRevision[], filters: RevisionFilters): SearchableRevision[] {
  const { selectedManufacturer, filterByManufacturerUpload, minRating, filterRealTested } = filters;
  const term = filters.searchTerm.toLowerCase();
  const byManufacturer = (revision: SearchableRevision) => revision.uploader === MANUFACTURER_UPLOADER;
  return revisions.filter(
    (revision) =>
      (selectedManufacturer === 'all' || revision.manufacturer === selectedManufacturer) &&
      (!filterByManufacturerUpload || byManufacturer(revision)) &&
      (minRating <= 0 || ratingValue(revision.rating) >= minRating) &&
      (!filterRealTested || (byManufacturer(revision) && ratingValue(revision.rating) >= TRUSTED_MIN_RATING)) &&
      (term === '' || revision.__search.includes(term))
  );
}

export type RevisionListState = ReturnType<typeof createRevisionListState>;

export function createRevisionListState(client = gdtfShareClient) {
  let revisions = $state.raw<SearchableRevision[]>([]);
  let filteredRevisions = $state.raw<SearchableRevision[]>([]);
  let isLoadingList = $state(false);
  let listError = $state('');
  let lastUpdate = $state<number | undefined>(undefined);
  let manufacturers = $state.raw<string[]>([]);
  let currentPage = $state(1);
  let selectedRids = $state.raw(new Set<number>());
  const filters = $state<RevisionFilters>({
    selectedManufacturer: 'all',
    filterByManufacturerUpload: false,
    minRating: 0,
    filterRealTested: false,
    searchTerm: ''
  });
  let pendingSearch: ReturnType<typeof setTimeout> | undefined;

  const totalPages = $derived(Math.ceil(filteredRevisions.length / ITEMS_PER_PAGE));
  const displayedRevisions = $derived(
    filteredRevisions.slice((currentPage - 1) * ITEMS_PER_PAGE, currentPage * ITEMS_PER_PAGE)
  );
  const selectAll = $derived(displayedRevisions.length > 0 && displayedRevisions.every((revision) => selectedRids.has(revision.rid)));

  function refilter(): void {
    filteredRevisions = filterRevisions(revisions, filters);
    currentPage = 1;
  }

  function setFilter<K extends keyof RevisionFilters>(key: K, value: RevisionFilters[K]): void {
    filters[key] = value;
    refilter();
  }

  // Hands back what the user is to be told of a failed list; the page shows it.
  async function loadRevisions(): Promise<Notice[]> {
    isLoadingList = true;
    listError = '';
    const answer = await client.getList();
    isLoadingList = false;
    if (answer.result && answer.list) {
      revisions = answer.list;
      lastUpdate = answer.timestamp || Date.now() / 1000;
      manufacturers = answer.manufacturers ?? [];
      refilter();
      return [];
    }
    listError = answer.error || 'Failed to load list';
    // An ended session is no unavailable library: the login form says what to do.
    return answer.error === SESSION_ENDED ? [] : [{ kind: 'error', text: 'Library unavailable — check connection' }];
  }

  function handleSearchInput(text: string): void {
    clearTimeout(pendingSearch);
    pendingSearch = setTimeout(() => setFilter('searchTerm', text), SEARCH_DELAY_MS);
  }

  function goToPage(page: number): void {
    if (page >= 1 && page <= totalPages) currentPage = page;
  }

  function toggleSelection(rid: number): void {
    const next = new Set(selectedRids);
    if (!next.delete(rid)) next.add(rid);
    selectedRids = next;
  }

  function toggleSelectAll(): void {
    const next = new Set(selectedRids);
    for (const { rid } of displayedRevisions) {
      if (selectAll) next.delete(rid);
      else next.add(rid);
    }
    selectedRids = next;
  }

  function clearSelection(): void {
    selectedRids = new Set();
  }

  function deselect(rids: Iterable<number>): void {
    const next = new Set(selectedRids);
    for (const rid of rids) next.delete(rid);
    selectedRids = next;
  }

  return {
    get revisions() {
      return revisions;
    },
    get filteredRevisions() {
      return filteredRevisions;
    },
    get displayedRevisions() {
      return displayedRevisions;
    },
    get isLoadingList() {
      return isLoadingList;
    },
    get listError() {
      return listError;
    },
    get lastUpdate() {
      return lastUpdate;
    },
    get searchTerm() {
      return filters.searchTerm;
    },
    get selectedManufacturer() {
      return filters.selectedManufacturer;
    },
    set selectedManufacturer(value: string) {
      setFilter('selectedManufacturer', value);
    },
    get manufacturers() {
      return manufacturers;
    },
    get filterByManufacturerUpload() {
      return filters.filterByManufacturerUpload;
    },
    set filterByManufacturerUpload(value: boolean) {
      setFilter('filterByManufacturerUpload', value);
    },
    get minRating() {
      return filters.minRating;
    },
    set minRating(value: number) {
      setFilter('minRating', Number(value));
    },
    get filterRealTested() {
      return filters.filterRealTested;
    },
    set filterRealTested(value: boolean) {
      setFilter('filterRealTested', value);
    },
    get currentPage() {
      return currentPage;
    },
    get totalPages() {
      return totalPages;
    },
    itemsPerPage: ITEMS_PER_PAGE,
    get selectedRids() {
      return selectedRids;
    },
    get selectAll() {
      return selectAll;
    },
    loadRevisions,
    handleSearchInput,
    goToPage,
    toggleSelection,
    toggleSelectAll,
    clearSelection,
    deselect
  };
}
