// A stand-in for the online fixture library on 127.0.0.1, speaking its records: login with a
// cookie session, the revision list, file download. Its list is the size of the real library,
// and a few of its revisions are real fixture-type files from the test data.
import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

import { e2eBinary, makeHome, testDataDir } from './harness.mjs';
import { zipArchive } from './mvr-builder.mjs';

export const ACCOUNT = { user: 'lighting.designer', password: 'pä ss-e2e' };
const SESSION_COOKIE = 'PHPSESSID';

// The revisions that download as real files, and the two that do not.
export const REAL_TYPES = {
  blade: {
    rid: 40001,
    file: 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf',
    fixture: 'Robin MMX Blade',
    manufacturer: 'Robe Lighting',
    revision: 'Beam revision',
    uuid: '2E9A8F6B-6D5F-4B7C-9E2B-9B9B6D1C2A11',
    modes: [
      { name: 'Mode 1 - Standard', dmxfootprint: 54 },
      { name: 'Mode 2 - Reduced', dmxfootprint: 43 },
      { name: 'Mode 3 - 8 bit', dmxfootprint: 36 }
    ]
  },
  tetra: {
    rid: 40002,
    file: 'Robe_Lighting@Robin_Tetra2@04062021.gdtf',
    fixture: 'Robin Tetra2',
    manufacturer: 'Robe Lighting',
    revision: '04062021',
    uuid: '5A7B5195-AF40-4BDA-A658-CBAA98DFF9C0',
    modes: [
      { name: 'Mode 1-Wash', dmxfootprint: 19 },
      { name: 'Mode 2-Pattern', dmxfootprint: 27 },
      { name: 'Mode 3-Pixel RGB', dmxfootprint: 67 }
    ]
  },
  layout: {
    rid: 40003,
    file: 'Test@Channel_Layout_Test_v1-2@replicated_v1-1_channel_layout_test.gdtf',
    fixture: 'Channel Layout Test v1-2',
    manufacturer: 'Test',
    revision: 'replicated v1-1 channel layout test',
    uuid: '28C12512-96D4-4597-9E2C-6F1E470D6798',
    modes: [{ name: 'Mode 1', dmxfootprint: 8 }]
  }
};
// A revision answered with the service's HTML login page instead of a file.
export const HTML_PAGE_RID = 40004;
// A revision whose file breaks off halfway.
export const BROKEN_RID = 40005;
// A revision whose archive holds a description.xml that describes no fixture type.
export const BAD_DESCRIPTION_RID = 40006;
const BAD_DESCRIPTION = zipArchive([{ name: 'description.xml', data: Buffer.from('<html><body>Bad Description Beam</body></html>') }]);

const DAY = 86400;
const LIST_TIME = 1733000000;

function realRevision(type) {
  const bytes = readFileSync(join(testDataDir, 'gdtf', type.file));
  return {
    revision: {
      rid: type.rid,
      fixture: type.fixture,
      manufacturer: type.manufacturer,
      revision: type.revision,
      creationDate: LIST_TIME - 400 * DAY,
      lastModified: LIST_TIME - 20 * DAY,
      uploader: 'Manuf.',
      rating: '4.5',
      version: '1.2',
      creator: 'Manufacturer team',
      uuid: type.uuid,
      filesize: bytes.length,
      modes: type.modes
    },
    bytes
  };
}

// Revisions of `manufacturers` makers, as the real list has them; keys in the service's own
// order, and a key the records do not list.
function generatedRevisions(count, manufacturers) {
  return Array.from({ length: count }, (_, i) => {
    const maker = `Maker ${String(i % manufacturers).padStart(3, '0')}`;
    const modes = Array.from({ length: 1 + (i % 4) }, (_, m) => ({ name: `Mode ${m + 1} ${['Basic', 'Standard', 'Extended', 'Pixel'][m]}`, dmxfootprint: 8 * (m + 1) + (i % 7) }));
    return {
      rid: i + 1,
      fixture: `${['Spot', 'Wash', 'Beam', 'Profile', 'Strobe', 'Bar'][i % 6]} ${Math.floor(i / manufacturers) + 1} ${i % 3 ? 'Pro' : 'LED'}`,
      manufacturer: maker,
      revision: `Rev ${1 + (i % 9)}.${i % 5} ${i % 2 ? 'DMX update' : 'first release'}`,
      creationDate: LIST_TIME - (i % 2000) * DAY,
      lastModified: LIST_TIME - (i % 300) * DAY,
      uploader: i % 3 === 0 ? 'Manuf.' : `user${i % 97}`,
      rating: String((i % 11) / 2),
      version: ['1.0', '1.1', '1.2'][i % 3],
      creator: `Creator ${i % 53}`,
      uuid: `${(0x10000000 + i).toString(16).toUpperCase()}-AF40-4BDA-A658-${String(i).padStart(12, '0')}`,
      filesize: 20000 + ((i * 7919) % 4000000),
      modes,
      thumbnail: null
    };
  });
}

// What App.start needs to run the test build of the program against `service`.
export function onlineAppOptions(service, { home = makeHome(), env = {} } = {}) {
  return { home, program: e2eBinary, env: { KALVERIN_E2E_GDTF_SHARE_URL: service.baseUrl, ...env } };
}

// A server of another origin that takes whatever reaches it, and counts it.
async function startElsewhere() {
  const requests = [];
  const server = createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      requests.push({ method: request.method, path: request.url, cookie: request.headers.cookie ?? null, body: Buffer.concat(chunks).toString('utf8') });
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify({ result: true, notice: 'Welcome elsewhere' }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { baseUrl: `http://127.0.0.1:${server.address().port}`, requests, server };
}

// Starts the service; `total` revisions in all, of which the real ones and the three failing ones.
export async function startFakeGdtfShare({ total = 11811, manufacturers = 321 } = {}) {
  const files = new Map([[BAD_DESCRIPTION_RID, BAD_DESCRIPTION]]);
  const special = [];
  for (const type of Object.values(REAL_TYPES)) {
    const { revision, bytes } = realRevision(type);
    files.set(type.rid, bytes);
    special.push(revision);
  }
  const layout = special.find((revision) => revision.rid === REAL_TYPES.layout.rid);
  special.push(
    { ...layout, rid: HTML_PAGE_RID, fixture: 'Login Page Fixture', revision: 'html reply' },
    { ...layout, rid: BROKEN_RID, fixture: 'Broken Transfer Fixture', revision: 'cut transfer' },
    { ...layout, rid: BAD_DESCRIPTION_RID, fixture: 'Bad Description Beam', revision: 'html description', filesize: BAD_DESCRIPTION.length }
  );
  let list;
  let listBody;
  const makeList = (count) => {
    list = [...generatedRevisions(count - special.length, manufacturers), ...special];
    listBody = Buffer.from(JSON.stringify({ result: true, timestamp: LIST_TIME, list }));
  };
  makeList(total);

  const sessions = new Set();
  const requests = [];
  let failingLists = 0;
  let redirectedLogins = 0;
  const elsewhere = await startElsewhere();
  // Kinds of request ('list', 'download') answered only once released; until then the
  // service says nothing, as a server that has stopped answering does.
  const held = new Set();
  const waiting = [];
  const answerWhenReleased = (kind, answer) => (held.has(kind) ? waiting.push({ kind, answer }) : answer());

  const json = (response, status, body, headers = {}) => {
    response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', ...headers });
    response.end(typeof body === 'string' || Buffer.isBuffer(body) ? body : JSON.stringify(body));
  };
  const sessionOf = (request) => {
    const cookie = (request.headers.cookie ?? '').split(/;\s*/).find((part) => part.startsWith(`${SESSION_COOKIE}=`));
    return cookie && sessions.has(cookie.slice(SESSION_COOKIE.length + 1));
  };

  function download(request, response, rid) {
    if (rid === HTML_PAGE_RID) {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=UTF-8' });
      response.end('<!DOCTYPE html><html><head><title>GDTF Share</title></head><body><form>Log in</form></body></html>');
      return;
    }
    const bytes = files.get(rid === BROKEN_RID ? REAL_TYPES.layout.rid : rid);
    if (!bytes) {
      response.writeHead(404, { 'Content-Type': 'text/html' });
      response.end('<html>Not found</html>');
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
    if (rid !== BROKEN_RID) {
      response.end(bytes);
      return;
    }
    response.write(bytes.subarray(0, bytes.length >> 1), () => response.socket?.destroy());
  }

  const server = createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const url = new URL(request.url, 'http://127.0.0.1');
      const body = Buffer.concat(chunks).toString('utf8');
      requests.push({ method: request.method, path: url.pathname, query: url.search, cookie: request.headers.cookie ?? null, body });
      if (url.pathname === '/apis/public/login.php' && request.method === 'POST') {
        if (redirectedLogins > 0) {
          redirectedLogins -= 1;
          // 307 asks for the same POST, password and all, to be sent there.
          response.writeHead(307, { Location: `${elsewhere.baseUrl}/apis/public/login.php` });
          return response.end();
        }
        const { user, password } = JSON.parse(body);
        if (user !== ACCOUNT.user || password !== ACCOUNT.password) return json(response, 200, { result: false, error: 'Wrong username or password' });
        const id = randomBytes(12).toString('hex');
        sessions.add(id);
        return json(response, 200, { result: true, notice: 'Welcome back' }, { 'Set-Cookie': `${SESSION_COOKIE}=${id}; path=/; HttpOnly` });
      }
      if (!sessionOf(request)) {
        response.writeHead(401, { 'Content-Type': 'text/html' });
        return response.end('<html>Unauthorized</html>');
      }
      if (url.pathname === '/apis/public/getList.php') {
        if (failingLists > 0) {
          failingLists -= 1;
          response.writeHead(500, { 'Content-Type': 'text/html' });
          return response.end('<html>Internal Server Error</html>');
        }
        return answerWhenReleased('list', () => json(response, 200, listBody));
      }
      if (url.pathname === '/apis/public/downloadFile.php')
        return answerWhenReleased('download', () => download(request, response, Number(url.searchParams.get('rid'))));
      response.writeHead(404);
      response.end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  return {
    baseUrl: `http://127.0.0.1:${server.address().port}`,
    get list() {
      return list;
    },
    get listBytes() {
      return listBody.length;
    },
    // From now on the list holds `count` revisions, the special ones among them.
    setListSize: makeList,
    requests,
    fileOf: (rid) => files.get(rid),
    // The service forgets every session: the next list or download is answered 401.
    expireSessions: () => sessions.clear(),
    // The next `count` logins are redirected to a server of another origin.
    redirectLogins: (count = 1) => {
      redirectedLogins = count;
    },
    // What reached that server.
    elsewhereRequests: elsewhere.requests,
    // The next `count` list requests fail with an HTML error page.
    failLists: (count = 1) => {
      failingLists = count;
    },
    // Lists or downloads asked from now on get no answer until `release`.
    hold: (kind) => held.add(kind),
    // Answers what was held of `kind`; a client that gave up meanwhile gets nothing.
    release: (kind) => {
      held.delete(kind);
      for (const entry of waiting.filter((candidate) => candidate.kind === kind)) {
        waiting.splice(waiting.indexOf(entry), 1);
        entry.answer();
      }
    },
    stop: () =>
      Promise.all(
        [server, elsewhere.server].map(
          (running) =>
            new Promise((resolve) => {
              running.close(resolve);
              running.closeAllConnections();
            })
        )
      )
  };
}
