// Runs `run` once, on the next animation frame or after `timeoutMs`, whichever comes first
// (frames stop while the window is hidden). Answers a function that cancels it.
export function runOnNextFrameOrTimeout(run: () => void, timeoutMs = 1000): () => void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    cancel();
    run();
  };
  const frame = requestAnimationFrame(once);
  const timer = setTimeout(once, timeoutMs);
  function cancel() {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  }
  return cancel;
}
