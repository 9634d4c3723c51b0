// The command-line driver of the native commands in one session: calls one after another,
// each answered by its own line, timed from the request to the answer.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { createInterface } from 'node:readline';

import { buildDir } from '../tests/e2e/harness.mjs';

export const invokeBinary = join(buildDir, 'tests', 'kalverin-invoke');

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// `flags` go before --session; `env` replaces the environment where given. The driver is
// waited for without blocking this process, so a service running here keeps answering.
export function startInvokeSession(flags = [], env = undefined) {
  const driver = spawn(invokeBinary, [...flags, '--session'], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let errors = '';
  driver.stderr.on('data', (chunk) => (errors += chunk));
  const lines = createInterface({ input: driver.stdout, crlfDelay: Infinity })[Symbol.asyncIterator]();
  const ended = new Promise((resolve, reject) => {
    driver.on('error', reject);
    driver.on('exit', resolve);
  });
  // One request at a time: a line answers the request before it.
  let queue = Promise.resolve();

  // The answer's line and the seconds until it came; a refused call or an ended driver throws.
  function request(cmd, args = {}) {
    const answered = queue.then(async () => {
      const start = performance.now();
      driver.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
      const { value, done } = await Promise.race([lines.next(), ended.then(() => ({ done: true }))]);
      if (done) throw new Error(`kalverin-invoke ended before answering ${cmd}: ${errors}`);
      if (!value.startsWith('{"ok"')) throw new Error(`${cmd}: ${value.slice(0, 200)}`);
      return { line: value, seconds: (performance.now() - start) / 1000 };
    });
    queue = answered.catch(() => {});
    return answered;
  }

  // The seconds until the answer.
  const call = async (cmd, args = {}) => (await request(cmd, args)).seconds;

  const end = () => {
    driver.stdin.end();
    return ended;
  };
  return { call, request, end };
}
