// The elements kept from a read MVR file, as records for the writer, their members embedded.
import type { KeptMvrElement } from '$lib/editor/show-document/format';
import { isPlainAssetName } from '../asset-paths';
import { isRecord } from '../is-record';
import type { EmbedMap, KeptXmlRecord } from './records';

const isKeptElement = (value: unknown): value is KeptMvrElement =>
  isRecord(value) && typeof value.name === 'string' && typeof value.xml === 'string';

// The kept elements of an object (or, with the owner "The scene", of the scene). Each member
// the import placed in the models folder is embedded under the name the element gives it;
// one it did not place, and a record that is no kept element, is listed as not written.
export function keptXmlRecords(
  kept: unknown,
  owner: string,
  embeds: EmbedMap,
  files3dDir: string,
  notWritten: string[]
): KeptXmlRecord[] {
  if (!Array.isArray(kept)) return [];
  const records: KeptXmlRecord[] = [];
  for (const element of kept) {
    if (!isKeptElement(element)) {
      notWritten.push(`${owner}: an element kept from the imported file not written: its record does not read`);
      continue;
    }
    for (const { name, file } of element.members ?? []) {
      if (isPlainAssetName(file)) embeds.set(name, `${files3dDir}/${file}`);
      else notWritten.push(`${owner}: ${name}, named by its ${element.name}, not written: the imported file did not hold it`);
    }
    records.push({ name: element.name, xml: element.xml });
  }
  return records;
}
