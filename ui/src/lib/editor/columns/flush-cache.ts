// Values worked out once per synchronous pass: every cell of one redraw shares them,
// and the next pass (after a microtask) works them out again from the scene.
const caches = new WeakMap<object, Map<string, unknown>>();

export function oncePerPass<T>(owner: object, key: string, compute: () => T): T {
  let cache = caches.get(owner);
  if (!cache) {
    cache = new Map();
    caches.set(owner, cache);
    queueMicrotask(() => caches.delete(owner));
  }
  if (!cache.has(key)) cache.set(key, compute());
  return cache.get(key) as T;
}
