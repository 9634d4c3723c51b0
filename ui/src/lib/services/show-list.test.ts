import { describe, expect, it } from 'vitest';
import type { ShowRecord } from './show-index';
import { filterShows, formatShowDate, showWord } from './show-list';

const show = (name: string, description = ''): ShowRecord =>
  ({ id: name, name, description, created: '', jsonUrl: '', provider: 'KALVERIN', providerVersion: '0.1.0' });

describe('filterShows', () => {
  const shows = [show('Main Stage'), show('Club', 'A small stage downstairs'), show('Backstage'), show('Foyer', 'Bar')];
  it.each([
    ['empty search: all, in index order', '', ['Main Stage', 'Club', 'Backstage', 'Foyer']],
    ['spaces only: all', '   ', ['Main Stage', 'Club', 'Backstage', 'Foyer']],
    ['name or description, any case', 'STAGE', ['Main Stage', 'Club', 'Backstage']],
    ['a leading space is part of the text', ' stage', ['Main Stage', 'Club']],
    ['no match', 'arena', []]
  ])('%s', (_name, search, names) => {
    expect(filterShows(shows, search).map((s) => s.name)).toEqual(names);
  });
});

describe('formatShowDate', () => {
  it.each([
    ['absent', undefined, '-'],
    ['unreadable', 'soon', 'soon'],
    ['afternoon', new Date(2025, 0, 5, 14, 7).toISOString(), 'Jan 5, 2025, 02:07 PM'],
    ['morning', new Date(2024, 10, 23, 9, 30).toISOString(), 'Nov 23, 2024, 09:30 AM']
  ])('%s', (_name, iso, text) => {
    expect(formatShowDate(iso)).toBe(text);
  });
});

describe('showWord', () => {
  it.each([
    [0, 'shows'],
    [1, 'show'],
    [2, 'shows']
  ])('%i', (count, text) => {
    expect(showWord(count)).toBe(text);
  });
});
