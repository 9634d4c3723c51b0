// The works of others as paragraphs of Debian's machine-readable copyright format: one per
// licence text, naming the folders it covers. A field's further lines start with a space, an
// empty line in a text is a lone "."; where patterns overlap, the last paragraph wins, so the
// fonts come after the packages that carry them.

function field(name, [first, ...rest]) {
  return [`${name}: ${first}`, ...rest.map((line) => (line.trim() === '' ? ' .' : ` ${line}`))].join('\n');
}

const lines = (text) => text.split('\n');

// Licence texts that differ only in spacing or in a title line ("The MIT License") are one.
function textKey(licence, text) {
  const body = text.replace(/^\s*\(?(the )?[\w .-]{0,30}licen[cs]e[\w .()-]{0,10}\)?\s*\n/i, '');
  return `${licence}\n${body.replace(/\s+/g, ' ').trim()}`;
}

function groupBy(items, keyOf) {
  const groups = new Map();
  for (const item of items) groups.set(keyOf(item), [...(groups.get(keyOf(item)) ?? []), item]);
  return [...groups.values()];
}

function paragraph({ files, copyright, licence, text, comment }) {
  return [
    field('Files', [...new Set(files)]),
    field('Copyright', [...new Set(copyright)]),
    field('License', [licence, ...lines(text)]),
    field('Comment', comment)
  ].join('\n');
}

/**
 * The paragraphs for the packages and fonts of collectWorks; `prefix` is the front-end
 * folder's path from the source folder, which the file patterns start with.
 */
export function copyrightParagraphs({ packages, fonts }, prefix) {
  const packageGroups = groupBy(packages, (work) => textKey(work.licence, work.text)).map((group) => ({
    files: group.map((work) => `${prefix}/${work.folder}/*`),
    copyright: group.flatMap((work) => work.copyright),
    licence: group[0].licence,
    text: group[0].text,
    comment: ['From npm, packed into the program:', ...group.map((work) => `${work.name} ${work.version}`)]
  }));
  const fontGroups = groupBy(fonts, (font) => `${font.file}\n${font.licence}`).map((group) => ({
    files: [`${prefix}/${group[0].file}`],
    copyright: group.map((font) => font.copyright),
    licence: group[0].licence,
    text: group[0].text,
    comment: ['Fonts carried in this file, as their naming tables say:', ...group.map((font) => font.font)]
  }));
  const byFiles = (a, b) => a.files[0].localeCompare(b.files[0]);
  return [...packageGroups.sort(byFiles), ...fontGroups.sort(byFiles)].map(paragraph);
}
