// A worker whose wasm cannot be loaded, in headless chromium: the wasm missing (HTTP 404) or not a
// wasm at all, for the classic and the module worker. The worker must say so in an info string
// naming the file and the HTTP status, then fail so that the page's worker.onerror fires; the
// page says that the engine could not start. The wasm's URL given in the worker's URL (?wasm=)
// is where the worker loads it from.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openSite, workerTalk } from './browser.mjs';
import { scratch, site } from './programs.mjs';

// A copy of the site in the scratch folder, its wasm moved to engine/, or replaced by bytes that
// are no wasm.
function brokenSite(name, wasm) {
  const directory = path.join(scratch(), name);
  fs.rmSync(directory, { recursive: true, force: true });
  fs.cpSync(site(), directory, { recursive: true });
  const file = path.join(directory, 'tarnwick-uci.wasm');
  if (wasm === 'moved') {
    fs.mkdirSync(path.join(directory, 'engine'));
    fs.renameSync(file, path.join(directory, 'engine', 'tarnwick-uci.wasm'));
  } else {
    fs.writeFileSync(file, 'this is not a wasm\n');
  }
  return directory;
}

// What a worker of `script` says after `uci`, up to its error event or its uciok, and the
// messages of its error events.
async function talk(page, script, options) {
  const { said, errors } = await workerTalk(page, script, ['uci'], { line: 'uciok' }, options);
  return { said, errors: errors.map((error) => error.message) };
}

test('a worker whose wasm cannot be loaded says so and fails', async (t) => {
  const cases = [
    { name: 'worker-wasm-missing', wasm: 'moved', why: /^info string tarnwick-uci\.wasm could not be fetched: HTTP 404 .*\(http:\/\/127\.0\.0\.1:\d+\/tarnwick-uci\.wasm\)$/ },
    { name: 'worker-wasm-broken', wasm: 'broken', why: /^info string tarnwick-uci\.wasm could not be compiled: CompileError: .*\(http:\/\/127\.0\.0\.1:\d+\/tarnwick-uci\.wasm\)$/ },
  ];
  for (const { name, wasm, why } of cases) {
    await t.test(`the wasm ${wasm}`, async (t) => {
      const { server, page, faults } = await openSite(t, brokenSite(name, wasm));
      await page.goto(`${server.url}index.html?clock=1800000000`);
      for (const [script, options] of [
        ['tarnwick-uci.js', null],
        ['tarnwick-uci.mjs', { type: 'module' }],
      ]) {
        const { said, errors } = await talk(page, script, options);
        assert.equal(said.length, 1, `${script}: one line, the reason, and nothing more: ${JSON.stringify(said)}`);
        assert.match(said[0], why, script);
        assert.equal(errors.length, 1, `${script}: the error event fired once`);
        assert.ok(errors[0].includes(said[0].slice('info string '.length)), `${script}: ${errors[0]}`);
      }
      // The page itself tells the person.
      await page.waitForSelector('body[data-engine="failed"]', { timeout: 20000 });
      const message = await page.$eval('#message', (element) => element.textContent);
      assert.match(message, /^Tarnwick could not start: tarnwick-uci\.wasm could not be (fetched: HTTP 404|compiled)/);
      if (wasm === 'moved') {
        // Found where the worker's URL says.
        const { said, errors } = await talk(page, 'tarnwick-uci.js?wasm=engine/tarnwick-uci.wasm');
        assert.deepEqual(errors, []);
        assert.ok(said.includes('uciok'), JSON.stringify(said));
      }
      const expected = wasm === 'moved' ? /^(HTTP 404|request failed): .*\/tarnwick-uci\.wasm$/ : /^$/;
      assert.deepEqual(faults.filter((fault) => !expected.test(fault)), [], 'nothing but the wasm not found');
    });
  }
});
