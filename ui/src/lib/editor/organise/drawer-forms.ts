// Rules shared by the creation and rename forms of the layers, classes, positions and groups drawers.

// A blank name becomes "<Kind> <n>", n being the number of existing entries plus one.
export function nameOrDefault(text: string, kind: string, existing: number): string {
  return text.trim() || `${kind} ${existing + 1}`;
}

// A blank new name keeps the old one.
export function renamedTo(text: string, previous: string): string {
  return text.trim() || previous;
}
