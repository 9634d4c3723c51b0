// The toast after grouping moved objects out of their layers.
const objects = (count: number) => `${count} object${count > 1 ? 's' : ''}`;

export function groupMoveMessage(moved: number, hostName: string | undefined): string {
  return hostName ? `${objects(moved)} moved to layer "${hostName}"` : `${objects(moved)} moved outside any layer — set an active layer first`;
}
