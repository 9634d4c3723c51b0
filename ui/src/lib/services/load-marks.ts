// The steps of opening a show, as performance marks on the page's own clock ("show load: "
// and the step), so that a measurement of the page can tell where the wait went. The first
// frame drawn once the show is built is marked too.
export const LOAD_MARK_PREFIX = 'show load: ';

let frameAwaited = false;

export function markLoadStep(step: string): void {
  performance.mark(`${LOAD_MARK_PREFIX}${step}`);
}

// The show is built and its lists read: the frames held meanwhile are let go; settles once
// its first frame is drawn.
export async function drawBuiltShow(releaseFrames: () => void, scene: { afterNextFrame(): Promise<void> }): Promise<void> {
  markLoadStep('indexes');
  markLoadStep('built');
  frameAwaited = true;
  releaseFrames();
  await scene.afterNextFrame();
}

export function noteFrameDrawn(): void {
  if (!frameAwaited) return;
  frameAwaited = false;
  markLoadStep('first frame');
}
