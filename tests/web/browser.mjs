// What the browser tests share: the site served by a plain static file server on 127.0.0.1,
// and Debian's chromium, headless, driven by puppeteer-core.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.TARNWICK_CHROMIUM ?? '/usr/bin/chromium';

// Serves `directory` with python3's http.server on a free port of 127.0.0.1; resolves with the
// site's URL and a function that stops the server.
export async function serveSite(directory) {
  const server = spawn(process.env.TARNWICK_PYTHON ?? 'python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', directory], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  server.stdout.setEncoding('utf8');
  const port = await new Promise((resolve, reject) => {
    server.stdout.on('data', (text) => {
      output += text;
      const found = /port (\d+)/.exec(output);
      if (found) resolve(Number(found[1]));
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${output}`)));
  });
  server.stderr.resume(); // its request log
  return {
    url: `http://127.0.0.1:${port}/`,
    async close() {
      server.kill();
      if (server.exitCode === null) await once(server, 'exit');
    },
  };
}

// Headless chromium. As root it must run without its sandbox.
export function launchChromium() {
  const args = ['--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--no-default-browser-check'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath, headless: true, args });
}

// Opens a page that records what must not happen: a script error, a console error or warning, a
// request to another host than `siteUrl`'s (a blob: URL of the page's own is its own), a failed
// request.
export async function watchedPage(browser, siteUrl) {
  const page = await browser.newPage();
  const faults = [];
  const host = new URL(siteUrl).host;
  page.on('pageerror', (error) => faults.push(`script error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') faults.push(`console error: ${message.text()}`);
    if (message.type() === 'warn') faults.push(`console warning: ${message.text()}`);
  });
  page.on('request', (request) => {
    const url = new URL(request.url());
    const own = url.protocol === 'data:' || (url.protocol === 'blob:' && new URL(url.pathname).host === host);
    if (!own && url.host !== host) faults.push(`request to another host: ${request.url()}`);
  });
  page.on('requestfailed', (request) => faults.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) faults.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  return { page, faults };
}

// The site served and a watched page of it in a fresh chromium, both closed when test `t` ends.
export async function openSite(t, directory) {
  const server = await serveSite(directory);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  return { server, ...(await watchedPage(browser, server.url)) };
}

// What a worker of `script` (made in `page`, with `options`) says after `lines` are posted, and
// its error events, each with the number of lines said before it: up to its first error event,
// or up to its `until.count`th (1st by default) line that begins with `until.line`, and half a
// second after that, to see what else comes.
export function workerTalk(page, script, lines, until = {}, options = null) {
  return page.evaluate(
    (script, lines, until, options) =>
      new Promise((resolve) => {
        const said = [];
        const errors = [];
        const worker = new Worker(script, options ?? undefined);
        const end = setTimeout(() => resolve({ said, errors }), 20000);
        const check = () => {
          const lineSeen = until.line && said.filter((line) => line.startsWith(until.line)).length >= (until.count ?? 1);
          if (!lineSeen && errors.length === 0) return;
          clearTimeout(end);
          setTimeout(() => resolve({ said, errors }), 500);
        };
        worker.onmessage = (event) => {
          said.push(String(event.data));
          check();
        };
        worker.onerror = (event) => {
          event.preventDefault();
          errors.push({ message: event.message, after: said.length });
          check();
        };
        lines.forEach((line) => worker.postMessage(line));
      }),
    script,
    lines,
    until,
    options,
  );
}

// Types `text` into the page's move field, in place of what it held, and sends it with Enter.
export async function typeMove(page, text) {
  await page.$eval('#move-input', (input) => {
    input.value = '';
  });
  await page.type('#move-input', text);
  await page.keyboard.press('Enter');
}

// The middle of a square of the page's board, in the page's coordinates.
function squareCentre(page, square) {
  return page.$eval(`#board rect.square[data-square="${square}"]`, (rect) => {
    const { x, y, width, height } = rect.getBoundingClientRect();
    return { x: x + width / 2, y: y + height / 2 };
  });
}

// Clicks the middle of a square of the page's board with the mouse, as a person does.
export async function clickSquare(page, square) {
  const { x, y } = await squareCentre(page, square);
  await page.mouse.click(x, y);
}

// Waits until the page's board takes a move: it does once it shows the position, the last
// move's piece no longer sliding.
export function boardTakesInput(page) {
  return page.waitForSelector('#board[data-input="on"]', { timeout: 20000 });
}

// Drags the piece of one square to another with the mouse button held.
export async function dragMove(page, move) {
  await boardTakesInput(page);
  const from = await squareCentre(page, move.slice(0, 2));
  const to = await squareCentre(page, move.slice(2, 4));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
}

// Plays `move` (coordinate notation) on the page's board by clicking its two squares, and
// its promotion piece in the promotion dialog.
export async function clickMove(page, move) {
  await boardTakesInput(page);
  await clickSquare(page, move.slice(0, 2));
  await clickSquare(page, move.slice(2, 4));
  if (move.length === 5) {
    const button = `.promotion-dialog-button[data-piece$="${move[4]}"]`;
    await page.waitForSelector(button, { visible: true, timeout: 20000 });
    await page.click(button);
  }
}

// Types `fen` into the page's FEN field, in place of what it held, and sends it with Set up.
export async function enterFen(page, fen) {
  await page.$eval('#fen-input', (input) => {
    input.value = '';
  });
  await page.type('#fen-input', fen);
  await page.click('#fen-form button');
}

// The page's game: its move list in coordinate notation, its FEN, its result, its state and its
// last message.
export function pageGame(page) {
  return page.evaluate(() => ({
    moves: (document.getElementById('moves').dataset.uci ?? '').split(' ').filter(Boolean),
    fen: document.body.dataset.fen,
    result: document.getElementById('status').dataset.result ?? '',
    status: document.getElementById('status').textContent,
    message: document.getElementById('message').textContent,
    engineFault: document.body.dataset.engineFault ?? '',
  }));
}

// Waits until the page's game satisfies `condition` (a function of pageGame's value).
export async function waitForGame(page, condition, what, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const game = await pageGame(page);
    if (condition(game)) return game;
    if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${what}; the page shows ${JSON.stringify(game)}`);
    await new Promise((resume) => setTimeout(resume, 20));
  }
}

// A small seeded generator, so that a failing random game can be played again.
export function seededRandom(seed) {
  let state = seed >>> 0 || 1;
  return (below) => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) % below;
  };
}
