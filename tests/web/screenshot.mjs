// Takes the README's picture of the page (docs/web-screenshot.sh runs it): the site served from
// 127.0.0.1, the engine's clock frozen, an opening played by clicks on the board as a person
// plays it, then the screenshot.
// Usage: TARNWICK_WEB_SITE=build/web node tests/web/screenshot.mjs OUTPUT.png
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { clickMove, launchChromium, serveSite, waitForGame, watchedPage } from './browser.mjs';
import { site } from './programs.mjs';

const output = process.argv[2] ?? 'docs/web-screenshot.png';
const { Chess } = await import(pathToFileURL(path.join(site(), 'vendor/chess.js/chess.js')).href);
// White's moves, each played when it is legal; the engine's replies decide the rest.
const wished = ['e2e4', 'g1f3', 'f1c4', 'b1c3', 'd2d3', 'e1g1', 'c1g5', 'd1d2', 'a1e1', 'h2h3'];

const server = await serveSite(site());
const browser = await launchChromium();
try {
  const { page, faults } = await watchedPage(browser, server.url);
  await page.setViewport({ width: 1040, height: 620 });
  await page.goto(`${server.url}?clock=1800000000`);
  await page.waitForSelector('body[data-engine="ready"]', { timeout: 15000 });
  const chess = new Chess();
  for (const wish of wished) {
    const legal = chess.moves({ verbose: true });
    if (chess.isGameOver()) break;
    const move = legal.find((m) => m.lan === wish) ?? legal.find((m) => m.captured) ?? legal[0];
    chess.move(move.lan);
    await clickMove(page, move.lan);
    const game = await waitForGame(page, (g) => g.result !== '' || g.moves.length > chess.history().length, 'a reply');
    if (game.moves.length > chess.history().length) chess.move(game.moves.at(-1));
  }
  await new Promise((resume) => setTimeout(resume, 400)); // the last animation
  await page.screenshot({ path: output });
  if (faults.length) throw new Error(faults.join('\n'));
  console.log(`screenshot: ${output} after ${chess.history().join(' ')}`);
} finally {
  await browser.close();
  await server.close();
}
