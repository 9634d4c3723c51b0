import { describe, expect, it } from 'vitest';
import { autoSaveLine, parseIntervalMinutes, selectionSummary } from './drawer-texts';

describe('drawer texts', () => {
  it.each([
    [[], 'None'],
    [[{ name: 'Spot 1', type: 'MVRFixture' }], '1 object — Spot 1'],
    [
      [
        { name: 'Spot 1', type: 'MVRFixture' },
        { name: '', type: 'MVRTruss' }
      ],
      '2 objects — Spot 1, MVRTruss'
    ]
  ])('selection %j reads %s', (objects, text) => {
    expect(selectionSummary(objects)).toBe(text);
  });

  it.each([
    [1, 'Saving every 1 minute'],
    [5, 'Saving every 5 minutes']
  ])('auto-save every %i', (minutes, text) => {
    expect(autoSaveLine(minutes)).toBe(text);
  });

  it.each([
    ['5', 5],
    ['90', 90],
    [' 2 ', 2],
    ['0', null],
    ['-3', null],
    ['1.5', null],
    ['', null],
    ['abc', null]
  ])('interval %j gives %s', (text, minutes) => {
    expect(parseIntervalMinutes(text)).toBe(minutes);
  });
});
