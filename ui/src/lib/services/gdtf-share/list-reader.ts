// Reads the revision list's answer on the page a few runs at a time, each few in a task of
// their own, so that the page draws its frames in between. The text is read once, in place:
// no copy of it goes anywhere, and the page keeps only the records it lists.
import type { AnswerText } from '$lib/shell';
import { revisionRuns, type RevisionListAnswer } from './revision-list-reading';
import type { SearchableRevision } from './revision-text';

export const RUN = 250;
// How long one task of the page reads runs before it lets the page draw.
export const TASK_MS = 8;

// Lets the page's other tasks run, its frames among them. A posted message is not held back
// as a timer nested in timers is.
function taskBreaks(): { pause: () => Promise<void>; close: () => void } {
  const channel = new MessageChannel();
  let wake = () => {};
  channel.port1.onmessage = () => wake();
  return {
    pause: () =>
      new Promise<void>((resolve) => {
        wake = resolve;
        channel.port2.postMessage(null);
      }),
    close: () => channel.port1.close()
  };
}

// The answer of `gdtf_get_list` read from its JSON text; rejects when the text is no JSON.
export async function readListBetweenFrames(text: AnswerText): Promise<RevisionListAnswer> {
  const list: SearchableRevision[] = [];
  const runs = revisionRuns(text, RUN);
  const breaks = taskBreaks();
  try {
    let taskStart = performance.now();
    for (let run = runs.next(); ; run = runs.next()) {
      if (run.done) {
        const { listed, ...answer } = run.value;
        return listed ? { ...answer, list } : answer;
      }
      for (const revision of run.value) list.push(revision);
      if (performance.now() - taskStart > TASK_MS) {
        await breaks.pause();
        taskStart = performance.now();
      }
    }
  } finally {
    breaks.close();
  }
}
