import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import { opener } from '$lib/shell';
import { installShellDouble, type ShellDouble } from './testing';

// The table that the native command and the opener plug-in are tested against as well.
const LINKS: { url: string; opens: boolean }[] = JSON.parse(
  readFileSync(new URL('../../../../tests/data/openable-urls.json', import.meta.url), 'utf8')
);

describe('isOpenableUrl', () => {
  it.each(LINKS.map(({ url, opens }) => [url, opens] as const))('%j opens: %s', (url, opens) => {
    expect(opener.isOpenableUrl(url)).toBe(opens);
  });

  it.each([
    ['HTTPS://example.org', 'https'],
    ['MailTo:a@b.c', 'mailto'],
    ['svn+SSH://host', 'svn+ssh'],
    ['://host', null],
    ['1http://host', null],
    ['example.org', null]
  ])('reads the scheme of %s as %s', (url, scheme) => {
    expect(opener.urlScheme(url)).toBe(scheme);
  });
});

describe('the shell double opener', () => {
  let shell: ShellDouble;
  afterEach(() => shell.uninstall());

  it('opens what the native side opens and refuses the rest', async () => {
    shell = installShellDouble();
    const results = await Promise.all(LINKS.map(({ url }) => opener.openUrl(url).then(() => true, () => false)));
    expect(results).toEqual(LINKS.map(({ opens }) => opens));
    expect(shell.opened.map(({ target }) => target)).toEqual(LINKS.filter(({ opens }) => opens).map(({ url }) => url));
  });
});
