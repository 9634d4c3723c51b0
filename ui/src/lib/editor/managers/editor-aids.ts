// Hides an owner's aids and answers how to put them back as they were.
export type HideAids = () => () => void;

// The editor's own drawn aids (gizmo, selection box, hover highlights), which a picture of
// the show leaves out. Each owner adds the step that hides its own.
export class EditorAids {
  private readonly owners = new Set<HideAids>();

  // The answer takes the step out again.
  add(hide: HideAids): () => void {
    this.owners.add(hide);
    return () => this.owners.delete(hide);
  }

  // Hides every aid; the answer shows each again as it was, the last hidden first.
  hideAll(): () => void {
    const restores = [...this.owners].map((hide) => hide());
    return () => {
      for (const restore of restores.reverse()) restore();
    };
  }
}
