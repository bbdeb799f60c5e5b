// The page in headless chromium over a game's life: the game kept across a reload until New game
// starts afresh; the engine's info line that of the reply still in the game after a take back;
// a move typed while the engine looks at a set-up position kept out of the old game; the engine
// crashing during a game (a fault from the page's URL) reported as the engine having stopped; a
// fault the engine refuses named, one with a '+' taken; the page on a phone's 320 px screen,
// with tap targets of at least 44 px.
import assert from 'node:assert/strict';
import test from 'node:test';

import { enterFen, openSite, pageGame, typeMove, waitForGame } from './browser.mjs';
import { site } from './programs.mjs';

const infoLine = (page) => page.$eval('#info', (info) => info.textContent);

async function openPage(t, query, viewport = { width: 1100, height: 720 }) {
  const opened = await openSite(t, site());
  await opened.page.setViewport(viewport);
  await opened.page.goto(`${opened.server.url}?${query}`);
  await opened.page.waitForSelector('body[data-engine="ready"]', { timeout: 15000 });
  return opened;
}

test('the game survives a reload; New game starts afresh; the info line follows take back', async (t) => {
  const { page, faults } = await openPage(t, 'clock=1800000000');
  await typeMove(page, 'e4');
  let game = await waitForGame(page, (g) => g.moves.length === 2, 'the reply to e4');
  const firstInfo = await infoLine(page);
  assert.match(firstInfo, new RegExp(`^info depth .* pv ${game.moves[1]}`));
  await typeMove(page, 'Nf3');
  game = await waitForGame(page, (g) => g.moves.length === 4, 'the reply to Nf3');
  const secondInfo = await infoLine(page);
  assert.match(secondInfo, new RegExp(`^info depth .* pv ${game.moves[3]}`));

  await page.click('#take-back');
  game = await waitForGame(page, (g) => g.moves.length === 2, 'the take back');
  assert.equal(await infoLine(page), firstInfo, "the info line of the reply still in the game");

  await page.reload();
  await page.waitForSelector('body[data-engine="ready"]', { timeout: 15000 });
  const kept = await waitForGame(page, (g) => g.moves.length === 2, 'the game after the reload');
  assert.deepEqual(kept.moves, game.moves);
  assert.equal(kept.fen, game.fen);
  assert.match(kept.message, /last visit goes on: New game starts afresh/);
  assert.equal(await infoLine(page), firstInfo);
  await page.click('#take-back');
  await waitForGame(page, (g) => g.moves.length === 0, 'a take back after the reload');
  assert.equal(await infoLine(page), '\u00a0', 'no reply in the game, no info line');

  // A set-up game as Black, kept too, the engine moving in it once reloaded.
  await page.select('#side', 'b');
  await enterFen(page, '4k3/8/8/8/8/8/3P4/4K3 w - - 0 1');
  game = await waitForGame(page, (g) => g.moves.length === 1 && g.fen.startsWith('4k3/'), "the engine's move in the set-up position");
  await page.reload();
  await page.waitForSelector('body[data-engine="ready"]', { timeout: 15000 });
  const black = await waitForGame(page, (g) => g.moves.length === 1 && g.fen.startsWith('4k3/'), 'the set-up game after the reload');
  assert.equal(black.fen, game.fen);
  assert.equal(await page.$eval('#side', (side) => side.value), 'b');
  await page.waitForSelector('#board[data-orientation="b"]', { timeout: 10000 });

  await page.select('#side', 'w');
  await page.click('#new-game');
  await waitForGame(page, (g) => g.moves.length === 0 && g.message === '', 'the new game');
  await page.reload();
  await page.waitForSelector('body[data-engine="ready"]', { timeout: 15000 });
  const fresh = await pageGame(page);
  assert.deepEqual(fresh.moves, []);
  assert.equal(fresh.message, '', 'a new game is not announced as kept');
  assert.deepEqual(faults, []);
});

test('a move typed while the engine looks at a set-up position is not played in the old game', async (t) => {
  // The engine holds each reply 4 s, the judging of a FEN too: long enough to type a move meanwhile.
  const { page, faults } = await openPage(t, 'clock=1800000000&think=4000');
  const fen = '6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1';
  await enterFen(page, fen);
  await typeMove(page, 'e4');
  const waiting = await pageGame(page);
  assert.match(waiting.message, /^Tarnwick is looking at the position you set up/);
  assert.deepEqual(waiting.moves, []);
  assert.equal(await page.$eval('#board', (board) => board.dataset.input), 'off', 'nor is a move taken on the board');
  const shown = await waitForGame(page, (g) => g.fen === fen, 'the set-up position');
  assert.equal(shown.message, 'The position is set up: play your move now');
  await typeMove(page, 'Ra8#');
  const game = await waitForGame(page, (g) => g.result !== '', 'the mate');
  assert.deepEqual(game.moves, ['a1a8']);
  assert.deepEqual(faults, []);
});

test('a crash during the game: the page says that the engine stopped', async (t) => {
  const { page, faults } = await openPage(t, 'clock=1800000000&fault=crash@3');
  await typeMove(page, 'e4');
  await waitForGame(page, (g) => g.moves.length === 2, 'the reply to e4');
  await typeMove(page, 'd4');
  await page.waitForSelector('body[data-engine="stopped"]', { timeout: 15000 });
  const game = await pageGame(page);
  assert.match(game.message, /^Tarnwick stopped during the game \(RuntimeError: Aborted\(\)\)\. Reload the page to go on with this game\.$/);
  assert.equal(game.status, 'Tarnwick stopped');
  assert.equal(game.moves.length, 3, 'the game stays');
  assert.ok(faults.every((fault) => /Aborted/.test(fault)), faults.join('\n'));
});

test('on a phone: nothing wider than a 320 px screen, tap targets of 44 px', async (t) => {
  const phone = { width: 320, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
  const { page, faults } = await openPage(t, 'clock=1800000000', phone);
  // A long info line and a long message on the page too.
  await typeMove(page, 'e4');
  await waitForGame(page, (g) => g.moves.length === 2, 'the reply to e4');
  await typeMove(page, 'Nf6');
  await waitForGame(page, (g) => g.message !== '', 'the refusal');
  const layout = await page.evaluate(() => {
    const controls = [...document.querySelectorAll('button, select, input')].filter((element) => element.offsetParent !== null);
    return {
      width: document.documentElement.scrollWidth,
      wider: [...document.querySelectorAll('body *')]
        .filter((element) => element.getBoundingClientRect().right > 320.5)
        .map((element) => `${element.tagName.toLowerCase()}#${element.id}`),
      small: controls
        .map((element) => ({ what: element.id || element.textContent, box: element.getBoundingClientRect() }))
        .filter(({ box }) => box.height < 44 || box.width < 44)
        .map(({ what, box }) => `${what}: ${box.width}x${box.height}`),
      controls: controls.length,
    };
  });
  assert.equal(layout.width, 320, `the page is ${layout.width} px wide: ${layout.wider.join(', ')}`);
  assert.deepEqual(layout.wider, []);
  assert.ok(layout.controls >= 10, `${layout.controls} controls`);
  assert.deepEqual(layout.small, [], 'every control at least 44 px each way');
  assert.deepEqual(faults, []);
});

test("the page's fault goes to the engine as written: refused, it is named; with a '+', it fires at every reply", async (t) => {
  const { server, page, faults } = await openSite(t, site());
  await page.goto(`${server.url}?clock=1800000000&fault=nosuch`);
  await page.waitForSelector('body[data-engine="failed"]', { timeout: 20000 });
  const refused = await pageGame(page);
  assert.equal(refused.message, "Tarnwick could not start: tarnwick-uci: unknown fault kind 'nosuch'");
  assert.equal(refused.status, 'Tarnwick could not start');

  await page.goto(`${server.url}?clock=1800000000&fault=illegal@1+`);
  await page.waitForSelector('body[data-engine="ready"]', { timeout: 20000 });
  await typeMove(page, 'e4');
  const game = await waitForGame(page, (g) => g.engineFault !== '', 'the illegal reply');
  assert.match(game.message, /^Tarnwick sent a move that is not legal: /);
  assert.ok(faults.every((fault) => /nosuch/.test(fault)), faults.join('\n'));
});
