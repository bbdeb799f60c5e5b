// The page in headless chromium, the site served from 127.0.0.1, used as a person uses it: a
// whole game by mouse clicks on the board's squares (to its end or 40 moves), each engine reply
// checked with chess.js; take back, new game, a typed move, a dragged one, playing black,
// Tarnwick against itself, set-up positions with a mate, a stalemate, a check and a promotion
// chosen in the dialog. No script error and no request to another host may happen. A
// screenshot of the game is kept in the scratch folder.
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import test from 'node:test';

import { clickMove, dragMove, enterFen, openSite, pageGame, seededRandom, waitForGame } from './browser.mjs';
import { scratch, site } from './programs.mjs';

const seed = Number(process.env.TARNWICK_WEB_SEED ?? 20261220);
const { Chess } = await import(pathToFileURL(path.join(site(), 'vendor/chess.js/chess.js')).href);

test('a game on the page', async (t) => {
  const { server, page, faults } = await openSite(t, site());
  await page.setViewport({ width: 1100, height: 720 });
  await page.goto(`${server.url}?clock=1800000000`);
  await page.waitForSelector('body[data-engine="ready"]', { timeout: 15000 });

  await t.test('a whole game by clicks, with a take back', async (t) => {
    const random = seededRandom(seed);
    const chess = new Chess();
    let tookBack = false;
    for (let move = 0; move < 40 && !chess.isGameOver(); ++move) {
      const legal = chess.moves({ verbose: true });
      const mine = legal[random(legal.length)].lan;
      chess.move(mine);
      await clickMove(page, mine);
      const game = await waitForGame(
        page,
        (g) => g.engineFault !== '' || g.result !== '' || g.moves.length >= chess.history().length + 1,
        `the engine's reply to ${mine}`,
      );
      assert.equal(game.engineFault, '', `the engine's reply after ${chess.history().join(' ')}`);
      assert.deepEqual(game.moves.slice(0, chess.history().length), chess.history({ verbose: true }).map((m) => m.lan));
      if (!chess.isGameOver()) {
        const reply = game.moves[chess.history().length];
        assert.ok(
          chess.moves({ verbose: true }).some((m) => m.lan === reply),
          `${reply} is legal after ${chess.history().join(' ')}`,
        );
        chess.move(reply);
      }
      assert.equal(game.fen, chess.fen());
      if (move === 10) await page.screenshot({ path: path.join(scratch(), 'page.png') });
      if (move === 6 && !tookBack && !chess.isGameOver()) {
        await page.click('#take-back');
        chess.undo();
        chess.undo();
        const back = await waitForGame(page, (g) => g.moves.length === chess.history().length, 'the take back');
        assert.equal(back.fen, chess.fen(), 'take back undoes my move and the reply');
        tookBack = true;
      }
    }
    const end = await pageGame(page);
    t.diagnostic(`${chess.history().length} plies: ${chess.history().join(' ')}; the page says "${end.status}"`);
    assert.ok(tookBack);
    if (chess.isGameOver()) {
      assert.notEqual(end.result, '', 'the result is shown');
    } else {
      assert.match(end.status, /to move/);
    }
  });

  await t.test('new game, a typed move, a dragged one, playing black, Tarnwick against itself', async () => {
    await page.click('#new-game');
    let game = await waitForGame(page, (g) => g.moves.length === 0, 'the new game');
    assert.equal(game.fen, new Chess().fen());
    await page.type('#move-input', 'e2e4');
    await page.keyboard.press('Enter');
    game = await waitForGame(page, (g) => g.moves.length === 2, 'the reply to a typed move');
    assert.equal(game.moves[0], 'e2e4');
    await page.type('#move-input', 'e2e4');
    await page.keyboard.press('Enter');
    game = await waitForGame(page, (g) => /Not a legal move/.test(g.message), 'the refusal of a typed move');
    assert.equal(game.moves.length, 2, 'an illegal typed move changes nothing');
    await dragMove(page, 'g1f3');
    game = await waitForGame(page, (g) => g.moves.length === 4, 'the reply to a dragged move');
    assert.equal(game.moves[2], 'g1f3');

    await page.select('#side', 'b');
    await page.click('#new-game');
    game = await waitForGame(page, (g) => g.moves.length === 1, "the engine's first move as white");
    const chess = new Chess();
    assert.ok(chess.moves({ verbose: true }).some((m) => m.lan === game.moves[0]));

    await page.select('#side', 'self');
    game = await waitForGame(page, (g) => g.moves.length >= 8 || g.result !== '', 'Tarnwick playing itself');
    for (const move of game.moves) {
      assert.ok(chess.moves({ verbose: true }).some((m) => m.lan === move), `${move} after ${chess.history().join(' ')}`);
      chess.move(move);
    }
    await page.select('#side', 'w');
  });

  // setUp(fen): the position from the FEN field, as a person enters it.
  async function setUp(fen) {
    await enterFen(page, fen);
    return waitForGame(page, (g) => g.fen === fen, `the position ${fen}`);
  }

  await t.test('set-up positions: mate, stalemate, a promotion from the dialog, check', async () => {
    await setUp('6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1');
    await clickMove(page, 'a1a8');
    let game = await waitForGame(page, (g) => g.result !== '', 'the mate');
    assert.equal(game.result, '1-0');
    assert.match(game.status, /Checkmate: White wins/);

    await setUp('7k/8/8/6Q1/8/8/8/K7 w - - 0 1');
    await clickMove(page, 'g5g6');
    game = await waitForGame(page, (g) => g.result !== '', 'the stalemate');
    assert.equal(game.result, '1/2-1/2');
    assert.match(game.status, /Stalemate/);

    await setUp('7k/1P6/8/8/8/8/P7/K7 w - - 0 1');
    await clickMove(page, 'b7b8n');
    game = await waitForGame(page, (g) => g.moves.length === 2, 'the reply to the promotion');
    assert.equal(game.moves[0], 'b7b8n', 'the knight chosen in the dialog');
    assert.ok(game.fen.startsWith('1N'), game.fen);

    game = await setUp('4k3/8/8/8/8/8/4r3/4K3 w - - 0 1');
    assert.match(game.status, /White to move \(you\): check/);
  });

  assert.deepEqual(faults, [], 'no script error, no request to another host');
});
