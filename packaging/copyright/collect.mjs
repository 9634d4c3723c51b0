// From the list of files that went into the page to the works of others in it: each npm
// package with its licence and copyright notices, and each font with what its naming table
// says. What cannot be told is a problem, worded for the one who adds the package.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';

import { fontNames, isFont } from './font-names.mjs';

const PACKAGES = 'node_modules/';
const LICENCE_FILE = /^(licen[cs]e|copying|notice)([-._].*)?$/i;
const COPYRIGHT_LINE = /^\s*(Copyright\b|\([cC]\)|©)/;
const COPYRIGHT_PREFIX = /^(?:Copyright\b|\([cC]\)|©|[\s:])+/;
const PLACEHOLDER = /\[yyyy\]|\{yyyy\}|<year>/i;
// A notice's further holder on a line of its own, indented below it: "          2016 Name".
const NOTICE_CONTINUED = /^\s+\d{4}\b/;
const EMBEDDED_FONT = /"([^"\\/]+\.(?:ttf|otf))"\s*:\s*"([A-Za-z0-9+/=]+)"/g;
const FONT_FILE = /\.(ttf|otf|woff2?)$/i;
const FONT_LICENCES = [
  [/Open Font License,? Version 1\.1|openfontlicense\.org/i, 'OFL-1.1'],
  [/Apache License,? Version 2\.0/i, 'Apache-2.0']
];

// The package folder a bundled file lies in, relative to the front-end folder.
function packageFolder(file) {
  const at = file.lastIndexOf(PACKAGES);
  const [scope, name] = file.slice(at + PACKAGES.length).split('/');
  return file.slice(0, at + PACKAGES.length) + (scope.startsWith('@') ? `${scope}/${name}` : scope);
}

const readPackage = (folder) => JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));

// The folder of the dependency `name` as Node finds it from the package folder `from`.
function dependencyFolder(name, from) {
  for (let dir = from; ; dir = dirname(dir)) {
    const folder = join(dir, 'node_modules', name);
    if (existsSync(join(folder, 'package.json'))) return folder;
    if (dirname(dir) === dir) return undefined;
  }
}

function declaredLicence(manifest) {
  const named = manifest.license ?? manifest.licenses;
  if (typeof named === 'string') return named.replace(/^\((.*)\)$/, '$1').replace(/ AND /g, ' and ').replace(/ OR /g, ' or ');
  if (Array.isArray(named)) return named.map((entry) => entry.type ?? entry).join(' or ');
  return named?.type;
}

function author(manifest) {
  const who = manifest.author;
  if (typeof who === 'string') return who;
  return who?.name && (who.email ? `${who.name} <${who.email}>` : who.name);
}

// A text without trailing blanks, and with one empty line at most between paragraphs.
const tidy = (lines) => lines.map((line) => line.trimEnd()).join('\n').replace(/\n{3,}/g, '\n\n').trim();

/** Splits a licence file's text into its copyright notices and the rest. */
export function splitNotices(text) {
  const notices = [];
  const rest = [];
  let inNotice = false;
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    inNotice = (COPYRIGHT_LINE.test(line) && !PLACEHOLDER.test(line)) || (inNotice && NOTICE_CONTINUED.test(line));
    if (inNotice) notices.push(line.replace(COPYRIGHT_PREFIX, '').trim());
    else rest.push(line);
  }
  return { notices, text: tidy(rest) };
}

function describePackage(folder, { uiDir, checked, standardText, problems }) {
  const manifest = readPackage(folder);
  const what = `${manifest.name} ${manifest.version} (${relative(uiDir, folder)})`;
  const review = checked[manifest.name] ?? {};
  const files = [...readdirSync(folder).filter((name) => LICENCE_FILE.test(name)).sort(), ...(review.files ?? [])];
  const own = files.map((name) => splitNotices(readFileSync(join(folder, name), 'utf8')));
  const texts = own.map((part) => part.text);
  for (const id of review.texts ?? []) {
    const text = standardText(id);
    if (text) texts.push(tidy(text.split('\n')));
    else problems.push(`${what}: no text of the licence ${id}`);
  }
  const licence = review.licence ?? declaredLicence(manifest);
  if (!licence) problems.push(`${what}: names no licence in its package.json`);
  if (texts.length === 0) problems.push(`${what}: carries no licence text (no LICENSE, LICENCE or COPYING file)`);
  const notices = own.flatMap((part) => part.notices);
  if (notices.length === 0) notices.push(author(manifest) ?? `the authors of ${manifest.name}`);
  notices.push(...(review.copyright ?? []));
  return {
    name: manifest.name,
    version: manifest.version,
    folder: relative(uiDir, folder),
    licence,
    copyright: [...new Set(notices)],
    text: texts.join('\n\n')
  };
}

function fontLicence(names) {
  const said = `${names.licence ?? ''} ${names.licenceUrl ?? ''}`;
  return FONT_LICENCES.find(([pattern]) => pattern.test(said))?.[1];
}

// The fonts a bundled file is or carries (as base64 in a table of file names, as pdfmake's
// virtual file system does), with the file's path relative to the front-end folder.
function fontsIn(file, { uiDir, standardText, problems }) {
  const path = relative(uiDir, file);
  const found = [];
  if (!existsSync(file)) {
    problems.push(`${path}: listed as bundled but missing: the list is older than the installed packages`);
  } else if (FONT_FILE.test(file)) {
    const bytes = readFileSync(file);
    if (!isFont(bytes)) problems.push(`${path}: a font whose licence cannot be read here (only TrueType and OpenType)`);
    else found.push([file.split('/').pop(), bytes]);
  } else if (/\.(m?js|json)$/.test(file)) {
    for (const [, name, data] of readFileSync(file, 'utf8').matchAll(EMBEDDED_FONT)) found.push([name, Buffer.from(data, 'base64')]);
  }
  return found.map(([font, bytes]) => {
    let names = {};
    try {
      names = fontNames(bytes);
    } catch (error) {
      problems.push(`${path}: the font ${font} cannot be read: ${error.message}`);
    }
    const licence = fontLicence(names);
    const text = licence && standardText(licence);
    if (!licence) problems.push(`${path}: the font ${font} names no licence known here: "${names.licence ?? ''}"`);
    else if (!text) problems.push(`${path}: no text of the licence ${licence} (the font ${font})`);
    if (!names.copyright) problems.push(`${path}: the font ${font} carries no copyright notice`);
    return { file: path, font, licence, copyright: names.copyright?.replace(COPYRIGHT_PREFIX, ''), text: text && tidy(text.split('\n')) };
  });
}

/**
 * The works of others among the bundled files (paths relative to the front-end folder
 * `uiDir`): the packages they lie in, with the installed dependencies of the `carriers` (the
 * packages whose shipped file is their own build of further packages), and the fonts among
 * them. `checked` adds, per package name, what a package lacks and a person has checked: its
 * licence's name, copyright notices, licence files inside its folder, and the ids of standard
 * texts that `standardText` gives.
 */
export function collectWorks({ modules, uiDir, carriers = [], checked = {}, standardText }) {
  const problems = [];
  const context = { uiDir, checked, standardText, problems };
  const bundled = modules.filter((file) => file.includes(PACKAGES));
  const folders = new Set(bundled.map((file) => join(uiDir, packageFolder(file))));
  const pending = [...folders].filter((folder) => carriers.includes(readPackage(folder).name));
  while (pending.length > 0) {
    const folder = pending.pop();
    for (const name of Object.keys(readPackage(folder).dependencies ?? {})) {
      const found = dependencyFolder(name, folder);
      if (!found) problems.push(`${relative(uiDir, folder)}: its dependency ${name} is not installed`);
      else if (!folders.has(found)) {
        folders.add(found);
        pending.push(found);
      }
    }
  }
  const packages = [...folders].sort().map((folder) => describePackage(folder, context));
  const fonts = bundled.flatMap((file) => fontsIn(join(uiDir, file), context));
  return { packages, fonts, problems };
}
