// Scene descriptions compared element by element: what one file held, looked for in another.
// Uuids compare in any letter case, matrices and colours as numbers; elements the second file
// adds (defaults, its own data) do not count.

// Elements with their attributes, text and children; declarations, comments and
// processing instructions left out. Enough for the files these tests write and read.
export function parseXml(text) {
  const root = { name: '#document', attributes: {}, text: '', children: [] };
  const open = [root];
  const tag = /<!--[\s\S]*?-->|<\?[\s\S]*?\?>|<(\/?)([\w:.-]+)((?:\s+[\w:.-]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>|([^<]+)/g;
  for (const [whole, closing, name, attributeText, empty, content] of text.matchAll(tag)) {
    const top = open[open.length - 1];
    if (content !== undefined) top.text += decode(content).trim();
    else if (whole.startsWith('<!--') || whole.startsWith('<?')) continue;
    else if (closing) {
      if (open.pop().name !== name) throw new Error(`</${name}> closes another element`);
    } else {
      const element = { name, attributes: {}, text: '', children: [] };
      for (const [, key, value] of attributeText.matchAll(/([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g)) element.attributes[key] = decode(value ?? '');
      top.children.push(element);
      if (!empty) open.push(element);
    }
  }
  return root;
}

const decode = (text) =>
  text.replace(/&(lt|gt|amp|quot|apos);/g, (_, entity) => ({ lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" })[entity]);

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const NUMBERS = /^[-+\d.e{},\s]+$/i;

function sameValue(held, found) {
  if (held === found) return true;
  if (UUID.test(held)) return held.toLowerCase() === found?.toLowerCase();
  if (NUMBERS.test(held) && found !== undefined && NUMBERS.test(found)) {
    const numbers = (value) => value.split(/[{},\s]+/).filter(Boolean).map(Number);
    const [a, b] = [numbers(held), numbers(found)];
    return a.length === b.length && a.every((value, i) => Math.abs(value - b[i]) <= 1e-6 * Math.max(1, Math.abs(value)));
  }
  return false;
}

const label = (element) => (element.attributes.uuid ? `${element.name}[${element.attributes.uuid}]` : element.name);

// The differences between `held` and `found`, with the path to each: a text or attribute that
// differs, a child with no counterpart. Children with a uuid are matched by it.
function differences(held, found, path, ignoredAttributes) {
  const out = [];
  if (!sameValue(held.text, found.text)) out.push(`${path}: text ${JSON.stringify(held.text)} became ${JSON.stringify(found.text)}`);
  for (const [key, value] of Object.entries(held.attributes)) {
    if (!ignoredAttributes.has(key) && !sameValue(value, found.attributes[key])) {
      out.push(`${path}: ${key}="${value}" became ${JSON.stringify(found.attributes[key])}`);
    }
  }
  const unused = [...found.children];
  for (const child of held.children) {
    const candidates = unused.filter(
      (other) => other.name === child.name && (!child.attributes.uuid || sameValue(child.attributes.uuid, other.attributes.uuid))
    );
    const childPath = `${path}/${label(child)}`;
    const match = candidates.find((other) => differences(child, other, childPath, new Set()).length === 0);
    if (match) unused.splice(unused.indexOf(match), 1);
    else if (candidates.length > 0) out.push(...differences(child, candidates[0], childPath, new Set()));
    else out.push(`${childPath}: missing`);
  }
  return out;
}

// What the first scene description held that the second does not: one line per difference.
// The root's provider attributes name the program that wrote each file.
export function lostElements(heldXml, foundXml) {
  const [held, found] = [parseXml(heldXml), parseXml(foundXml)];
  const [heldRoot, foundRoot] = [held.children[0], found.children[0]];
  return differences(heldRoot, foundRoot, heldRoot.name, new Set(['provider', 'providerVersion']));
}
