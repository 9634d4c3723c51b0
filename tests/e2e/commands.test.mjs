import assert from 'node:assert/strict';

import { appTest } from './harness.mjs';

const call = (cmd, args) =>
  window.webkit.messageHandlers.kalverin.postMessage({ kind: 'invoke', cmd, args }).then(
    (value) => ({ value }),
    (error) => ({ error: error.message })
  );

appTest('named commands answer the page and reject with their texts', async (app) => {
  const greeting = await app.executeAsync(call, 'greet', { name: 'Ann' });
  assert.match(greeting.value, /Ann/);
  assert.deepEqual(await app.executeAsync(call, 'Greet', { name: 'Ann' }), { error: 'Command Greet not found' });
  assert.deepEqual(await app.executeAsync(call, 'read_show_index', {}), {
    error: 'invalid args `indexPath` for command `read_show_index`: command read_show_index missing required key indexPath'
  });
  const exists = await app.executeAsync(call, 'check_file_exists', { path: '/nonexistent/file' });
  assert.deepEqual(exists, { value: { exists: false } });
});
