// The npm package in a web project, as its users build one: installed from
// tarnwick-<version>.tgz into a scratch project with a small page that runs the engine in the
// page and in a Web Worker, bundled with esbuild (its default IIFE and ES module output), Vite
// and webpack, with no settings of their own, and Rollup with the node-resolve plugin, as
// docs/web.md gives it, then run in headless chromium from 127.0.0.1; and the same page from
// Vite's dev server. Vite and webpack must copy the wasm themselves; esbuild and Rollup copy no
// files, so their user puts the wasm beside the bundle. TypeScript checks the package's
// declarations as node and bundler projects read them. The bundlers and TypeScript come from
// tests/web's lock file.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import test from 'node:test';

import { launchChromium, serveSite, watchedPage } from './browser.mjs';
import { scratch, site } from './programs.mjs';

const version = '0.4.0';
const tools = path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules');
const project = path.join(scratch(), 'bundled-page');

// The page's code: the same session in the page (the factory) and in a worker, the replies put
// on the page's body.
const files = {
  'package.json': '{ "name": "bundled-page", "private": true }\n',
  'run.js': `import createTarnwickUci from 'tarnwick';

const session = ['uci', 'isready', 'position startpos moves e2e4', 'go'];

export function run(makeWorker) {
  const inPage = createTarnwickUci().then((engine) => session.flatMap((line) => engine.send(line)));
  const inWorker = new Promise((resolve) => {
    const said = [];
    const worker = makeWorker();
    worker.onmessage = (event) => {
      said.push(String(event.data));
      if (said.at(-1).startsWith('bestmove')) resolve(said);
    };
    worker.onerror = (event) => resolve([...said, 'error: ' + event.message]);
    session.forEach((line) => worker.postMessage(line));
  });
  Promise.all([inPage, inWorker]).then(
    ([page, worker]) => {
      document.body.dataset.page = JSON.stringify(page);
      document.body.dataset.worker = JSON.stringify(worker);
    },
    (error) => {
      document.body.dataset.error = String(error);
    },
  );
}
`,
  'worker.js': "import 'tarnwick';\n",
  // Vite and webpack: the worker through new URL(..., import.meta.url), which both bundle.
  'main.js': `import { run } from './run.js';
run(() => new Worker(new URL('./worker.js', import.meta.url), { type: 'module' }));
`,
  // The ES module output runs as a module script, which has no currentScript: its worker is a
  // module too.
  'esbuild-main.js': `import { run } from './run.js';
const type = document.currentScript ? 'classic' : 'module';
run(() => new Worker('worker.js', { type }));
`,
  // Rollup, as docs/web.md gives it: the page and the worker as two entries of one ES module
  // build, the package found by the node-resolve plugin.
  'rollup.config.mjs': `import { nodeResolve } from '@rollup/plugin-node-resolve';

export default {
  input: ['main.js', 'worker.js'],
  output: { dir: 'dist-rollup', format: 'es' },
  plugins: [nodeResolve({ browser: true })],
};
`,
  'index.html': '<!doctype html>\n<title>bundled</title>\n<link rel="icon" href="data:,">\n<script type="module" src="./main.js"></script>\n',
  'webpack.html': '<!doctype html>\n<title>bundled</title>\n<link rel="icon" href="data:,">\n<script src="main.js"></script>\n',
  'esbuild.html': '<!doctype html>\n<title>bundled</title>\n<link rel="icon" href="data:,">\n<script src="esbuild-main.js"></script>\n',
  'esbuild-module.html': '<!doctype html>\n<title>bundled</title>\n<link rel="icon" href="data:,">\n<script type="module" src="esbuild-main.js"></script>\n',
  // TypeScript: the declarations as a node project (node16) and a bundler project read them.
  'types/node.mts': `import createTarnwickUci from 'tarnwick';
import createFromModule from 'tarnwick/tarnwick-uci.mjs';
const engine = await createTarnwickUci({ arguments: ['--frozen-clock', '1800000000'] });
const lines: string[] = engine.send('uci');
const status: number | null = engine.status;
// @ts-expect-error: a command line is a string
engine.send(42);
// @ts-expect-error: the engine has no such method
engine.search();
export { createFromModule, lines, status };
`,
  'types/node.cts': `import createTarnwickUci = require('tarnwick');
const options: createTarnwickUci.TarnwickOptions = { arguments: [] };
createTarnwickUci(options).then((engine: createTarnwickUci.TarnwickEngine) => {
  const bytes: Uint8Array = engine.takeBytes(1);
  // @ts-expect-error: the streams are 1 and 2
  engine.takeBytes(3);
  return bytes;
});
`,
  'types/bundler.ts': `import createTarnwickUci, { type TarnwickEngine } from 'tarnwick';
import createFromModule from 'tarnwick/tarnwick-uci.mjs';
const engine: TarnwickEngine = await createTarnwickUci({ locateFile: (file) => '/static/' + file });
const lines: string[] = engine.endInput();
// @ts-expect-error: locateFile returns a URL
createFromModule({ locateFile: () => 1 });
export { lines };
`,
  'tsconfig.node.json': JSON.stringify({
    compilerOptions: { module: 'node16', moduleResolution: 'node16', target: 'es2022', strict: true, noEmit: true, types: [] },
    files: ['types/node.mts', 'types/node.cts'],
  }),
  'tsconfig.bundler.json': JSON.stringify({
    compilerOptions: { module: 'esnext', moduleResolution: 'bundler', target: 'es2022', strict: true, noEmit: true, types: [] },
    files: ['types/bundler.ts'],
  }),
};

function setUpProject() {
  fs.rmSync(project, { recursive: true, force: true });
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(project, name)), { recursive: true });
    fs.writeFileSync(path.join(project, name), text);
  }
  const tarball = path.join(site(), `tarnwick-${version}.tgz`);
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', tarball], { cwd: project, stdio: 'inherit' });
  // Rollup's plugin from tests/web's lock file, where the project's config imports it.
  fs.symlinkSync(path.join(tools, '@rollup'), path.join(project, 'node_modules', '@rollup'));
}

// Runs a command of tests/web's node_modules/.bin in the project.
function runTool(name, args) {
  return execFileSync(path.join(tools, '.bin', name), args, { cwd: project, encoding: 'utf8', stdio: 'pipe' });
}

// Opens the page at `url` (served from `origin`) and waits for the session's replies; `wasm`
// lists the paths the wasm was asked for at.
async function repliesAt(browser, origin, url) {
  const watched = await watchedPage(browser, origin);
  const wasm = [];
  watched.page.on('request', (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.endsWith('.wasm')) wasm.push(pathname);
  });
  await watched.page.goto(url);
  await watched.page.waitForSelector('body[data-worker], body[data-error]', { timeout: 15000 });
  const got = await watched.page.evaluate(() => ({ ...document.body.dataset }));
  await watched.page.close();
  return { ...got, faults: watched.faults, wasm };
}

// Opens `page` of the folder `directory` and waits for the session's replies.
async function replies(browser, directory, page) {
  const server = await serveSite(directory);
  try {
    return await repliesAt(browser, server.url, server.url + page);
  } finally {
    await server.close();
  }
}

// A port of 127.0.0.1 that nothing listens on.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Waits until `url` answers.
async function answering(url, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > end) throw new Error(`${url} did not answer within ${timeout} ms`);
    await new Promise((resume) => setTimeout(resume, 100));
  }
}

function assertSession(got, what) {
  assert.equal(got.error, undefined, `${what}: ${got.error}`);
  for (const [where, lines] of [
    ['in the page', JSON.parse(got.page)],
    ['in the worker', JSON.parse(got.worker)],
  ]) {
    assert.equal(lines[0], `id name Tarnwick ${version}`, `${what} ${where}: ${lines}`);
    assert.ok(lines.includes('uciok') && lines.includes('readyok'), `${what} ${where}: ${lines}`);
    assert.match(lines.at(-1), /^bestmove [a-h][1-8][a-h][1-8]/, `${what} ${where}`);
  }
  assert.deepEqual(got.faults, [], what);
}

test('the package bundled with esbuild, Vite, webpack and Rollup, and its types', async (t) => {
  setUpProject();
  const browser = await launchChromium();
  t.after(() => browser.close());

  await t.test('esbuild, its default output and an ES module, the wasm put beside the bundle', async () => {
    for (const [format, page] of [
      [[], 'esbuild.html'],
      [['--format=esm'], 'esbuild-module.html'],
    ]) {
      const out = path.join(project, 'dist-esbuild');
      fs.rmSync(out, { recursive: true, force: true });
      runTool('esbuild', ['esbuild-main.js', 'worker.js', '--bundle', `--outdir=${out}`, '--log-level=error', ...format]);
      const bundle = fs.readFileSync(path.join(out, 'esbuild-main.js'), 'utf8');
      assert.doesNotMatch(bundle, /require\(["']fs["']\)/, 'no fs in the browser module');
      fs.copyFileSync(path.join(project, page), path.join(out, page));
      fs.copyFileSync(path.join(project, 'node_modules/tarnwick/tarnwick-uci.wasm'), path.join(out, 'tarnwick-uci.wasm'));
      assertSession(await replies(browser, out, page), `esbuild ${format.join(' ') || 'default'}`);
    }
  });

  await t.test('Vite: the wasm found through import.meta.url and copied by the bundler', async () => {
    const out = path.join(project, 'dist-vite');
    runTool('vite', ['build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error']);
    const assets = fs.readdirSync(path.join(out, 'assets'));
    assert.ok(assets.some((name) => /^tarnwick-uci.*\.wasm$/.test(name)), `Vite copied the wasm: ${assets}`);
    assert.ok(!fs.existsSync(path.join(out, 'tarnwick-uci.wasm')), 'and nobody else put one beside the page');
    assertSession(await replies(browser, out, 'index.html'), 'Vite');
  });

  await t.test('webpack: the wasm found through import.meta.url and emitted by the bundler', async () => {
    const out = path.join(project, 'dist-webpack');
    fs.rmSync(out, { recursive: true, force: true });
    const said = runTool('webpack', ['--mode', 'production', '--entry', './main.js', '--output-path', out, '--no-color']);
    // No warning about a module (the size hints of a large asset are webpack's advice, not ours).
    assert.doesNotMatch(said, /WARNING in \.|ERROR/, said);
    assert.ok(fs.readdirSync(out).some((name) => name.endsWith('.wasm')), 'webpack emitted the wasm');
    fs.copyFileSync(path.join(project, 'webpack.html'), path.join(out, 'index.html'));
    assertSession(await replies(browser, out, 'index.html'), 'webpack');
  });

  await t.test('Rollup with node-resolve: the page and the worker as entries, the wasm put beside them', async () => {
    const out = path.join(project, 'dist-rollup');
    fs.rmSync(out, { recursive: true, force: true });
    runTool('rollup', ['-c', 'rollup.config.mjs', '--silent']);
    for (const name of ['main.js', 'worker.js']) assert.ok(fs.existsSync(path.join(out, name)), `Rollup wrote ${name}`);
    fs.copyFileSync(path.join(project, 'index.html'), path.join(out, 'index.html'));
    fs.copyFileSync(path.join(project, 'node_modules/tarnwick/tarnwick-uci.wasm'), path.join(out, 'tarnwick-uci.wasm'));
    assertSession(await replies(browser, out, 'index.html'), 'Rollup');
  });

  // The dev server serves the package's code from its dependency cache (node_modules/.vite/deps),
  // where no wasm is: the module finds the package's own beside the cache.
  await t.test("Vite's dev server: the code from Vite's cache, the wasm from the package", async () => {
    const port = await freePort();
    const server = spawn(
      path.join(tools, '.bin', 'vite'),
      ['--host', '127.0.0.1', '--port', String(port), '--strictPort', '--logLevel', 'error', '--clearScreen', 'false'],
      { cwd: project, stdio: ['ignore', 'inherit', 'inherit'] },
    );
    try {
      const origin = `http://127.0.0.1:${port}/`;
      await answering(origin);
      const got = await repliesAt(browser, origin, origin);
      assertSession(got, "Vite's dev server");
      assert.ok(got.wasm.length > 0, 'the wasm was fetched');
      assert.ok(
        got.wasm.every((where) => where === '/node_modules/tarnwick/tarnwick-uci.wasm'),
        `the wasm asked for at ${got.wasm}`,
      );
    } finally {
      server.kill();
    }
  });

  await t.test('TypeScript reads the declarations, in a node project and a bundler project', () => {
    for (const config of ['tsconfig.node.json', 'tsconfig.bundler.json']) {
      try {
        runTool('tsc', ['-p', config]);
      } catch (error) {
        assert.fail(`tsc -p ${config}:\n${error.stdout}${error.stderr}`);
      }
    }
  });
});
