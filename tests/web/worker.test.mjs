// The UCI worker in headless chromium, the site served from 127.0.0.1: driven through
// postMessage over the positions of random games, each bestmove must be legal by chess.js,
// and `bestmove (none)` must come where the side to move is mated or stalemated. The module
// worker and the xboard program's worker answer too.
import assert from 'node:assert/strict';
import test from 'node:test';

import { openSite } from './browser.mjs';
import { site } from './programs.mjs';

const seed = Number(process.env.TARNWICK_WEB_SEED ?? 20261220);

test('the workers in chromium', async (t) => {
  const { server, page, faults } = await openSite(t, site());
  await page.goto(`${server.url}index.html`);

  await t.test('random games through postMessage', async (t) => {
    const run = await page.evaluate(async (seed) => {
      const { Chess } = await import('./vendor/chess.js/chess.js');
      let state = seed;
      const random = (below) => {
        state ^= state << 13;
        state ^= state >>> 17;
        state ^= state << 5;
        return (state >>> 0) % below;
      };
      const worker = new Worker('tarnwick-uci.js');
      const waiting = [];
      worker.onmessage = (event) => {
        if (waiting.length && String(event.data).startsWith(waiting[0].until)) waiting.shift().resolve(event.data);
      };
      const ask = (lines, until) =>
        new Promise((resolve) => {
          waiting.push({ until, resolve });
          lines.forEach((line) => worker.postMessage(line));
        });
      await ask(['uci'], 'uciok');

      const faults = [];
      let positions = 0;
      let over = 0;
      // check(start, moves): asks for the position and judges the answer.
      const check = async (start, chess, moves) => {
        const position = `position ${start}${moves.length ? ` moves ${moves.join(' ')}` : ''}`;
        const reply = (await ask([position, 'go'], 'bestmove')).split(' ')[1];
        positions += 1;
        if (chess.isCheckmate() || chess.isStalemate()) {
          over += 1;
          if (reply !== '(none)') faults.push(`${chess.fen()}: ${reply} where the game is over`);
        } else if (!chess.moves({ verbose: true }).some((move) => move.lan === reply)) {
          faults.push(`${chess.fen()}: ${reply} is not legal`);
        }
      };
      // Random games of up to 150 plies from the start, told as a GUI tells them.
      for (let game = 0; game < 4; ++game) {
        const chess = new Chess();
        const moves = [];
        for (;;) {
          await check('startpos', chess, moves);
          if (chess.isGameOver() || moves.length >= 150) break;
          const legal = chess.moves({ verbose: true });
          const move = legal[random(legal.length)];
          chess.move(move);
          moves.push(move.lan);
        }
      }
      // Positions where the game is over, by FEN and by moves.
      const ends = [
        ['rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3', []],
        ['7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', []],
        ['7k/8/8/6Q1/8/8/8/K7 w - - 0 1', ['g5g6']],
        ['6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1', ['a1a8']],
      ];
      for (const [fen, moves] of ends) {
        const chess = new Chess(fen);
        moves.forEach((move) => chess.move(move));
        await check(`fen ${fen}`, chess, moves);
      }
      worker.postMessage('quit');
      return { positions, over, faults };
    }, seed);
    t.diagnostic(`${run.positions} positions, ${run.over} of them with the game over (seed ${seed})`);
    assert.deepEqual(run.faults, [], `seed ${seed}`);
    assert.ok(run.positions >= 300, `${run.positions} positions`);
    assert.ok(run.over >= 4, `${run.over} positions where the game is over`);
  });

  await t.test('the frozen clock from the worker URL (a cache buster beside it), the module worker, the xboard worker, quit', async () => {
    const replies = await page.evaluate(async () => {
      // Everything the worker says within a second and a half.
      const talk = (worker, lines) =>
        new Promise((resolve) => {
          const got = [];
          setTimeout(() => resolve(got), 1500);
          worker.onmessage = (event) => got.push(event.data);
          lines.forEach((line) => worker.postMessage(line));
        });
      const session = ['uci', 'position startpos moves e2e4 e7e5', 'go', 'quit', 'isready'];
      const frozen = [];
      for (const options of [undefined, { type: 'module' }]) {
        const script = options ? 'tarnwick-uci.mjs' : 'tarnwick-uci.js';
        frozen.push(await talk(new Worker(`${script}?frozen-clock=1800000000&v=1`, options), session));
      }
      const xboard = await talk(new Worker('tarnwick.js?frozen-clock=1800000000'), ['e2e4', 'quit', 'print']);
      return { frozen, xboard };
    });
    const [classic, module] = replies.frozen;
    assert.deepEqual(classic.slice(0, 2), ['id name Tarnwick 0.3.0', 'id author the Tarnwick developers']);
    const afterHandshake = classic.slice(classic.indexOf('uciok') + 1);
    assert.equal(afterHandshake.length, 2, `the info and bestmove of go, nothing after quit: ${classic}`);
    assert.match(afterHandshake[1], /^bestmove [a-h][1-8][a-h][1-8]/);
    assert.deepEqual(module, classic, 'the module worker says what the classic one says');
    assert.equal(replies.xboard.length, 2, `the greeting and a move, nothing after quit: ${replies.xboard}`);
    assert.equal(replies.xboard[0], 'feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0');
    assert.match(replies.xboard[1], /^move [a-h][1-8][a-h][1-8]$/);
  });

  assert.deepEqual(faults, []);
});
