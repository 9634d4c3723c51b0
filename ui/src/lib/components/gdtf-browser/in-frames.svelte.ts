// Items shown a few at a time, one batch per frame (the rows of a page, the choices of a
// long list), so that no frame waits for them all: each new list starts again with its
// first batch.
export function inFrames<T>(items: () => T[], perFrame: number) {
  let revealed = $state.raw<{ items: T[]; count: number }>({ items: [], count: 0 });
  const shown = $derived.by(() => {
    const all = items();
    return all.slice(0, all === revealed.items ? revealed.count : perFrame);
  });

  $effect(() => {
    const all = items();
    revealed = { items: all, count: perFrame };
    let frame = 0;
    const more = () => {
      revealed = { items: all, count: revealed.count + perFrame };
      if (revealed.count < all.length) frame = requestAnimationFrame(more);
    };
    if (perFrame < all.length) frame = requestAnimationFrame(more);
    return () => cancelAnimationFrame(frame);
  });

  return {
    get shown() {
      return shown;
    }
  };
}
