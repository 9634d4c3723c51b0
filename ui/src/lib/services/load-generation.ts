// One counter for the front end: a model load that completes under a newer generation is dropped.
let generation = 0;

export function nextLoadGeneration(): number {
  generation += 1;
  return generation;
}

export function currentLoadGeneration(): number {
  return generation;
}
