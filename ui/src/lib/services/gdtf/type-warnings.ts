// Faults of a fixture-type file that the editor works round, reported once per file while
// the page lives: a console warning with the details and one message for the user.
import { CHANNELS_PER_UNIVERSE } from '$lib/editor/patch/dmx';
import { tellUser } from '../background-notices';
import { getDMXModes } from '../gdtf-modes';
import type { GDTFFixtureModel } from './fixture-model';

export interface UnreadableMember {
  name: string;
  reason: string;
}

const reported = new Set<string>();

function warnOnce(key: string, message: string, details: unknown): void {
  if (reported.has(key)) return;
  reported.add(key);
  console.warn(`[gdtf] ${message}`, details);
  tellUser({ kind: 'info', text: message });
}

const fileName = (path: string) => path.split(/[/\\]/).pop() ?? path;

// Modes larger than a DMX universe are patched as 512 channels.
export function reportOversizedModes(model: GDTFFixtureModel, gdtfPath: string): void {
  const oversized = getDMXModes(model).filter((mode) => mode.channels > CHANNELS_PER_UNIVERSE);
  if (oversized.length === 0) return;
  const modes = oversized.map((mode) => `"${mode.name}" (${mode.channels} channels)`).join(', ');
  const type = model.name || fileName(gdtfPath);
  warnOnce(
    `channels|${gdtfPath}`,
    `Fixture type "${type}": ${modes} exceed the ${CHANNELS_PER_UNIVERSE} channels of a DMX universe and are patched as ${CHANNELS_PER_UNIVERSE}.`,
    gdtfPath
  );
}

// Members the archive could not open were left out of its listing.
export function reportUnreadableMembers(gdtfPath: string, members: UnreadableMember[] | undefined): void {
  if (!members?.length) return;
  const names = members.map((member) => member.name).join(', ');
  warnOnce(`members|${gdtfPath}`, `"${fileName(gdtfPath)}": unreadable members left out: ${names}.`, members);
}
