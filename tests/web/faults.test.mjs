// Faults and thinking time in the web programs: the xboard module in node (its arguments) and the
// xboard worker in headless chromium (its URL); the UCI program, whose worker's download has no
// room for them, refuses them. TARNWICK_FAULTS_PART says which part runs: node or chromium.
import assert from 'node:assert/strict';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';

import { runNative, runWeb, site, webProgram } from './programs.mjs';

const frozen = ['--frozen-clock', '1800000000'];
const part = process.env.TARNWICK_FAULTS_PART ?? 'node';
const pause = (ms) => new Promise((resume) => setTimeout(resume, ms));

// chess.js as the page has it, to judge moves.
async function chess() {
  return (await import(pathToFileURL(path.join(site(), 'vendor', 'chess.js', 'chess.js')).href)).Chess;
}

if (part === 'node') {
  test('the xboard module: illegal, crash and exit from its arguments', async () => {
    const Chess = await chess();
    const engine = await webProgram('tarnwick')({ arguments: [...frozen, '--fault', 'illegal@3', '--fault', 'offerdraw'] });
    assert.equal(engine.readLines()[0], 'feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0');
    const first = engine.send('e2e4');
    assert.equal(first[0], 'offer draw');
    const reply = first[1].split(' ')[1];
    const move = engine.send('d2d4')[0].split(' ')[1];
    const position = new Chess();
    position.move('e4');
    position.move({ from: reply.slice(0, 2), to: reply.slice(2, 4), promotion: reply[4] });
    position.move('d4');
    assert.match(move, /^[a-h][1-8][a-h][1-8]$/);
    assert.ok(!position.moves({ verbose: true }).some((legal) => legal.lan === move), `${move} is legal`);

    const crashing = await webProgram('tarnwick')({ arguments: ['--fault', 'crash'] });
    crashing.readLines();
    assert.equal(crashing.send('print').length, 10);
    assert.throws(() => crashing.send('e2e4'), /Aborted/);
    const exiting = await webProgram('tarnwick')({ arguments: ['--fault', 'exit=7'] });
    exiting.readLines();
    assert.deepEqual(exiting.send('e2e4'), []);
    assert.equal(exiting.status, 7);
  });

  test('a late move is held while the module goes on answering', async () => {
    const engine = await webProgram('tarnwick')({ arguments: ['--fault', 'late=200'] });
    engine.readLines();
    const asked = Date.now();
    assert.deepEqual(engine.send('e2e4'), []);
    assert.deepEqual(engine.send('foo'), ['Error (unknown command): foo']);
    const due = engine.dueIn();
    assert.ok(due > 100 && due <= 200, `due in ${due} ms`);
    let reply = [];
    while (engine.dueIn() >= 0) {
      await pause(engine.dueIn());
      reply = reply.concat(engine.wake());
    }
    assert.ok(Date.now() - asked >= 200);
    assert.match(reply.at(-1), /^move /);
    assert.equal(engine.dueIn(), -1);
  });

  test('the xboard module: slowstart holds the greeting and the lines after it; slowquit lingers', async () => {
    const engine = await webProgram('tarnwick')({ arguments: ['--fault', 'slowstart=100', '--fault', 'slowquit=300', '--fault', 'refuse@2'] });
    assert.deepEqual(engine.readLines(), []);
    assert.deepEqual(engine.send('e2e4'), [], 'read while the greeting waits');
    await pause(engine.dueIn());
    const greeted = engine.wake();
    assert.equal(greeted[0], 'feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0');
    assert.match(greeted[1], /^move /);
    assert.deepEqual(engine.send('d2d4'), ['Illegal move: d2d4']);
    engine.send('quit');
    assert.equal(engine.status, 0);
    assert.equal(engine.dueIn(), 300, 'the time it lingers after quit');
  });

  test('a frozen run with faults gives the native program\'s bytes', async () => {
    const input = Buffer.from('e2e4\nd2d4\ng1f3\nnew\ne2e4\n');
    const args = [...frozen, '--fault', 'noise@1+', '--fault', 'flood@3=2', '--fault', 'offerdraw@3', '--fault', 'crlf@5', '--fault', 'claim@5'];
    const web = await runWeb('tarnwick', input, args);
    const native = runNative('tarnwick', input, args);
    assert.equal(web.status, native.status);
    assert.equal(Buffer.compare(web.out, native.out), 0, `${web.out}\n---\n${native.out}`);
  });

  test('the UCI module, whose download has no room for them, refuses faults at start with status 2', async () => {
    for (const args of [['--fault', 'illegal'], ['--think', '100']]) {
      const engine = await webProgram('tarnwick-uci')({ arguments: args });
      assert.deepEqual(engine.readLines(), []);
      assert.equal(engine.status, 2);
      assert.match(engine.readErrorLines()[0], /^tarnwick-uci: the browser's UCI program has no faults/);
    }
  });
}

if (part === 'chromium') {
  const { openSite } = await import('./browser.mjs');

  test('the workers take their faults from the URL', async (t) => {
    const { server, page, faults } = await openSite(t, site());
    await page.goto(`${server.url}index.html`);
    const seen = await page.evaluate(async () => {
      // Sends `lines` and collects the replies for `ms` milliseconds, each with its time.
      const talk = (worker, lines, ms) =>
        new Promise((resolve) => {
          const replies = [];
          const start = performance.now();
          let error = null;
          worker.onmessage = (event) => replies.push({ line: String(event.data), at: performance.now() - start });
          worker.onerror = (event) => {
            error = event.message || 'error';
            event.preventDefault();
          };
          lines.forEach((line) => worker.postMessage(line));
          setTimeout(() => resolve({ replies, error }), ms);
        });
      const late = await talk(new Worker('tarnwick.js?fault=late@1=300&think=100'), ['e2e4', 'foo'], 1200);
      const crash = await talk(new Worker('tarnwick.js?fault=crash'), ['foo', 'e2e4'], 800);
      const exit = await talk(new Worker('tarnwick.js?fault=exit=3'), ['e2e4', 'foo'], 800);
      const xboard = await talk(new Worker('tarnwick.js?fault=resign@3&fault=noise'), ['e2e4', 'd2d4'], 800);
      const uci = await talk(new Worker('tarnwick-uci.js?fault=illegal'), ['isready'], 800);
      return { late, crash, exit, xboard, uci };
    });
    const lines = (run) => run.replies.map((reply) => reply.line);
    const feature = 'feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0';
    assert.deepEqual(lines(seen.late).slice(0, 2), [feature, 'Error (unknown command): foo'], 'answered while the move waits');
    const move = seen.late.replies.find((reply) => reply.line.startsWith('move '));
    assert.ok(move && move.at >= 400, `the move after think and late: ${JSON.stringify(seen.late.replies)}`);
    assert.deepEqual(lines(seen.crash), [feature, 'Error (unknown command): foo']);
    assert.ok(seen.crash.error, 'a crash is the worker\'s uncaught error');
    assert.deepEqual(lines(seen.exit), [feature], 'exit closes the worker: foo goes unanswered');
    assert.equal(seen.exit.error, null);
    const xboard = lines(seen.xboard);
    assert.equal(xboard[1], 'Tarnwick noise: this line belongs to no protocol');
    assert.match(xboard[2], /^move /);
    assert.equal(xboard.at(-1), 'resign', xboard.join('\n'));
    assert.deepEqual(lines(seen.uci), [], 'the UCI worker refuses faults and closes');
    // The crash's uncaught error and the UCI worker's refusal are the faults the page may see.
    assert.ok(faults.every((fault) => /Aborted|tarnwick-uci|--think/.test(fault)), faults.join('\n'));
  });
}
