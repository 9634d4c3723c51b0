#!/usr/bin/env node
// Checks a package's copyright file against the list of files the front end's build put into
// the page: the file is in Debian's machine-readable format, every paragraph names its
// copyright and a licence with its text, and every bundled file of an npm package falls under
// a paragraph of its own (not the program's "Files: *") that carries a licence text.
// Usage: check-copyright.mjs <copyright file> <bundled files list> <front-end folder from the source folder>
import { readFileSync } from 'node:fs';

const FORMAT = 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/';

// Paragraphs of fields; a field's further lines start with a space, a lone "." is an empty line.
function paragraphs(text) {
  return text.trim().split(/\n\n+/).map((block) => {
    const fields = {};
    let name;
    for (const line of block.split('\n')) {
      if (/^\s/.test(line)) {
        fields[name] += `\n${line.trim() === '.' ? '' : line.slice(1)}`;
        continue;
      }
      const [, field, value] = line.match(/^([\w-]+):\s*(.*)$/) ?? [];
      if (!field) problems.push(`not a field: "${line}"`);
      name = field ?? 'unreadable';
      fields[name] = value ?? line;
    }
    return fields;
  });
}

// A pattern of a Files field: "*" stands for any text, "/" included; "?" for one character.
const matcher = (pattern) =>
  new RegExp(`^${pattern.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.')}$`);

const [copyrightFile, listFile, prefix] = process.argv.slice(2);
const problems = [];
const [header, ...rest] = paragraphs(readFileSync(copyrightFile, 'utf8'));
if (header.Format !== FORMAT) problems.push(`the header's Format is "${header.Format}", not ${FORMAT}`);

const standalone = new Map(rest.filter((p) => !p.Files && p.License).map((p) => [p.License.split('\n')[0], p.License]));
const files = rest.filter((p) => p.Files).map((p) => {
  const [licence, ...text] = (p.License ?? '').split('\n');
  const hasText = text.join('').trim() !== '' || Boolean(standalone.get(licence)?.includes('\n'));
  const patterns = p.Files.split(/\s+/).filter(Boolean);
  if (!p.Copyright?.trim()) problems.push(`Files: ${patterns[0]}: no Copyright`);
  if (!licence.trim() || !hasText) problems.push(`Files: ${patterns[0]}: no licence with its text ("${licence}")`);
  return { patterns, matchers: patterns.map(matcher), licence, hasText };
});

const unmatched = new Set();
for (const file of readFileSync(listFile, 'utf8').split('\n').filter((line) => line.includes('node_modules/'))) {
  const path = `${prefix}/${file}`;
  const covering = files.findLast((paragraph) => paragraph.matchers.some((pattern) => pattern.test(path)));
  if (!covering || covering.patterns.includes('*') || !covering.hasText) {
    unmatched.add(path.replace(/(.*node_modules\/(@[^/]+\/)?[^/]+).*/, '$1'));
  }
}
for (const folder of unmatched) problems.push(`${folder}: bundled, but no paragraph gives its licence`);

for (const problem of problems) console.error(`copyright: ${problem}`);
process.exit(problems.length > 0 ? 1 : 0);
