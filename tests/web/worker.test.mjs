// The UCI worker in headless chromium, the site served from 127.0.0.1: driven through
// postMessage over the positions of random games, each bestmove must be legal by chess.js,
// and `bestmove (none)` must come where the side to move is mated or stalemated. The module
// worker and the xboard program's worker answer too.
import assert from 'node:assert/strict';
import test from 'node:test';

import { openSite, workerTalk } from './browser.mjs';
import { runNativeAnswers, site } from './programs.mjs';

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
      // Everything the worker says up to a line that begins with `last`, and for a while after.
      const talk = (worker, lines, last) =>
        new Promise((resolve) => {
          const got = [];
          const end = setTimeout(() => resolve(got), 20000);
          worker.onmessage = (event) => {
            got.push(event.data);
            if (!String(event.data).startsWith(last)) return;
            clearTimeout(end);
            setTimeout(() => resolve(got), 500);
          };
          lines.forEach((line) => worker.postMessage(line));
        });
      const session = ['uci', 'position startpos moves e2e4 e7e5', 'go', 'quit', 'isready'];
      const frozen = [];
      for (const options of [undefined, { type: 'module' }]) {
        const script = options ? 'tarnwick-uci.mjs' : 'tarnwick-uci.js';
        frozen.push(await talk(new Worker(`${script}?frozen-clock=1800000000&v=1`, options), session, 'bestmove '));
      }
      const xboard = await talk(new Worker('tarnwick.js?frozen-clock=1800000000'), ['e2e4', 'quit', 'print'], 'move ');
      return { frozen, xboard };
    });
    const [classic, module] = replies.frozen;
    assert.deepEqual(classic.slice(0, 2), ['id name Tarnwick 0.4.0', 'id author the Tarnwick developers']);
    const afterHandshake = classic.slice(classic.indexOf('uciok') + 1);
    assert.equal(afterHandshake.length, 2, `the info and bestmove of go, nothing after quit: ${classic}`);
    assert.match(afterHandshake[1], /^bestmove [a-h][1-8][a-h][1-8]/);
    assert.deepEqual(module, classic, 'the module worker says what the classic one says');
    assert.equal(replies.xboard.length, 2, `the greeting and a move, nothing after quit: ${replies.xboard}`);
    assert.equal(replies.xboard[0], 'feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0');
    assert.match(replies.xboard[1], /^move [a-h][1-8][a-h][1-8]$/);
  });

  // The sequences a GUI sends at once, before the wasm has loaded, ten workers of each form.
  await t.test('replies in command order from the first line, while the worker starts', async () => {
    const runs = await page.evaluate(async () => {
      const { Chess } = await import('./vendor/chess.js/chess.js');
      // Posts `first`, then `repeated` every 2 ms, until `enough` says of the replies so far;
      // resolves with the replies.
      const session = (script, options, first, repeated, enough) =>
        new Promise((resolve) => {
          const worker = new Worker(script, options);
          const said = [];
          let error = null;
          worker.onerror = (event) => {
            event.preventDefault();
            error = event.message;
          };
          const timer = setInterval(() => worker.postMessage(repeated), 2);
          const end = (why) => {
            clearInterval(timer);
            worker.terminate();
            resolve({ said, error, why });
          };
          worker.onmessage = (event) => {
            said.push(String(event.data));
            if (enough(said)) end('done');
          };
          first.forEach((line) => worker.postMessage(line));
          setTimeout(() => end('timed out'), 20000);
        });
      const faults = [];
      let sessions = 0;
      for (const [script, options] of [
        ['tarnwick-uci.js', undefined],
        ['tarnwick-uci.mjs', { type: 'module' }],
      ]) {
        for (let run = 0; run < 10; ++run) {
          sessions += 1;
          const ready = await session(script, options, ['uci'], 'isready', (said) => said.includes('uciok') && said.at(-1) === 'readyok');
          const readyAt = ready.said.indexOf('readyok');
          if (ready.why !== 'done' || ready.error || !ready.said[0]?.startsWith('id name ') || readyAt < ready.said.indexOf('uciok')) {
            faults.push(`${script}, uci then isready: ${JSON.stringify(ready)}`);
          }
          const moved = await session(script, options, ['uci', 'position startpos moves e2e4'], 'go', (said) =>
            said.some((line) => line.startsWith('bestmove ')),
          );
          const best = moved.said.find((line) => line.startsWith('bestmove ')) ?? '';
          const position = new Chess();
          position.move('e4');
          const legal = position.moves({ verbose: true }).some((move) => move.lan === best.split(' ')[1]);
          if (moved.why !== 'done' || moved.error || !moved.said[0]?.startsWith('id name ') || !legal) {
            faults.push(`${script}, uci, position and go: ${best} for black first? ${JSON.stringify(moved)}`);
          }
        }
      }
      return { faults, sessions };
    });
    assert.deepEqual(runs.faults, []);
    assert.equal(runs.sessions, 20);
  });

  await t.test('after a crash the worker answers nothing', async () => {
    const after = { uci: ['isready', 'go', 'd', 'uci'], xboard: ['print', 'd2d4', 'ping 1', 'quit'] };
    for (const [script, options, crash, program] of [
      ['tarnwick-uci.js?fault=crash', null, ['go'], 'uci'],
      ['tarnwick-uci.mjs?fault=crash', { type: 'module' }, ['go'], 'uci'],
      ['tarnwick.js?fault=crash', null, ['e2e4'], 'xboard'],
    ]) {
      // The lines sent at once (they wait for the wasm), and sent one by one once it answers.
      const atOnce = await workerTalk(page, script, [...crash, ...after[program]], {}, options);
      assert.equal(atOnce.errors.length, 1, `${script}: one error event: ${JSON.stringify(atOnce)}`);
      assert.match(atOnce.errors[0].message, /Aborted/);
      assert.equal(atOnce.errors[0].after, atOnce.said.length, `${script}: nothing said after the crash: ${JSON.stringify(atOnce)}`);
      assert.ok(atOnce.said.length <= 1, `${script}: at most the greeting: ${atOnce.said}`);
      const paced = await page.evaluate(
        (script, options, crash, later) =>
          new Promise((resolve) => {
            const said = [];
            const errors = [];
            const worker = new Worker(script, options ?? undefined);
            worker.onerror = (event) => {
              event.preventDefault();
              errors.push({ message: event.message, after: said.length });
              for (const line of later) worker.postMessage(line);
              setTimeout(() => resolve({ said, errors }), 800);
            };
            worker.onmessage = (event) => said.push(String(event.data));
            setTimeout(() => resolve({ said, errors }), 20000);
            worker.postMessage('ping 7');
            worker.postMessage('isready');
            // Once the worker has answered, the crash, then the rest after its error event.
            const answered = setInterval(() => {
              if (said.length === 0) return;
              clearInterval(answered);
              crash.forEach((line) => worker.postMessage(line));
            }, 10);
          }),
        script,
        options,
        crash,
        after[program],
      );
      assert.equal(paced.errors.length, 1, `${script}: ${JSON.stringify(paced)}`);
      assert.equal(paced.errors[0].after, paced.said.length, `${script}: nothing after the error event: ${JSON.stringify(paced)}`);
    }
  });

  await t.test("a command line the program refuses reaches the GUI: an info string, then the worker's error", async () => {
    for (const [script, why] of [
      ['tarnwick-uci.js?fault=nosuch', /^tarnwick-uci: .*nosuch/],
      ['tarnwick-uci.js?fault=claim', /^tarnwick-uci: fault kind 'claim' is for the xboard program only$/],
      ['tarnwick-uci.js?think=abc', /^tarnwick-uci: .*abc/],
      ['tarnwick.js?fault=nosuch', /^tarnwick: .*nosuch/],
      ['tarnwick.js?think=abc', /^tarnwick: .*abc/],
    ]) {
      const got = await workerTalk(page, script, ['uci', 'isready']);
      assert.equal(got.said.length, 1, `${script}: one line: ${JSON.stringify(got)}`);
      assert.match(got.said[0].replace(/^info string /, ''), why, script);
      assert.ok(got.said[0].startsWith('info string '), script);
      assert.equal(got.errors.length, 1, `${script}: the error event: ${JSON.stringify(got)}`);
      assert.ok(got.errors[0].message.includes(got.said[0].slice('info string '.length)), `${script}: ${got.errors[0].message}`);
    }
  });

  await t.test("a '+' in the URL's fault is a '+': the same replies as the native program's", async () => {
    const args = ['--frozen-clock=1800000000', '--fault=illegal@2+', '--fault=flood@1=2'];
    const lines = ['uci', 'position startpos moves e2e4', 'go', 'position startpos moves e2e4 e7e5', 'go',
                   'position startpos moves e2e4 e7e5 g1f3 b8c6', 'go', 'quit'];
    const worker = await workerTalk(page, 'tarnwick-uci.js?frozen-clock=1800000000&fault=illegal@2+&fault=flood%401%3D2', lines, {
      line: 'bestmove ',
      count: 3,
    });
    const native = runNativeAnswers('tarnwick-uci', Buffer.from(lines.join('\n') + '\n'), args);
    assert.equal(native.status, 0, String(native.err));
    assert.deepEqual(worker.errors, []);
    assert.deepEqual(worker.said, String(native.out).split('\n').filter(Boolean));
  });

  assert.deepEqual(faults.filter((fault) => !/Aborted|tarnwick(-uci)?: /.test(fault)), []);
});
