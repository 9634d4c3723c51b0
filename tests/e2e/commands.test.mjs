import assert from 'node:assert/strict';

import { appTest, shellCall } from './harness.mjs';

const call = (app, cmd, args) => shellCall(app, 'invoke', cmd, args);

appTest('named commands answer the page and reject with their texts', async (app) => {
  const greeting = await call(app, 'greet', { name: 'Ann' });
  assert.match(greeting.value, /Ann/);
  assert.deepEqual(await call(app, 'Greet', { name: 'Ann' }), { error: 'Command Greet not found' });
  assert.deepEqual(await call(app, 'read_show_index', {}), {
    error: 'invalid args `indexPath` for command `read_show_index`: command read_show_index missing required key indexPath'
  });
  const exists = await call(app, 'check_file_exists', { path: '/nonexistent/file' });
  assert.deepEqual(exists, { value: { exists: false } });
});
