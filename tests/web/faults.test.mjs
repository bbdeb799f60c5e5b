// Faults and thinking time in the web programs: the modules in node (their arguments), and the
// workers in headless chromium (their URL). TARNWICK_FAULTS_PART says which part runs: node or
// chromium.
import assert from 'node:assert/strict';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';

import { runNative, runNativeAnswers, runWeb, site, webProgram } from './programs.mjs';

const frozen = ['--frozen-clock', '1800000000'];
const part = process.env.TARNWICK_FAULTS_PART ?? 'node';
const pause = (ms) => new Promise((resume) => setTimeout(resume, ms));

// What a module writes once what it holds is due: it is woken when it says a reply is due, as
// its host does, until nothing is held any more (a timer may fire early, or late on a busy
// machine: a wake before the time writes nothing and the module says how long is left).
async function wokenUntilDone(engine) {
  let reply = [];
  while (engine.status === null && engine.dueIn() >= 0) {
    await pause(engine.dueIn());
    reply = reply.concat(engine.wake());
  }
  return reply;
}

// What a module holding a reply of `late=200` writes once it is due.
async function heldReply(engine) {
  const due = engine.dueIn();
  assert.ok(due > 100 && due <= 200, `due in ${due} ms`);
  return wokenUntilDone(engine);
}

// chess.js as the page has it, to judge moves.
async function chess() {
  return (await import(pathToFileURL(path.join(site(), 'vendor', 'chess.js', 'chess.js')).href)).Chess;
}

if (part === 'node') {
  test('the UCI module: illegal, badponder, crash and exit from its arguments', async () => {
    const Chess = await chess();
    const engine = await webProgram('tarnwick-uci')({ arguments: [...frozen, '--fault', 'illegal@1', '--fault', 'badponder'] });
    const first = engine.send('go').at(-1).split(' ');
    assert.equal(first[2], 'ponder');
    const afterMove = new Chess();
    afterMove.move({ from: first[1].slice(0, 2), to: first[1].slice(2, 4), promotion: first[1][4] });
    assert.ok(!afterMove.moves({ verbose: true }).some((legal) => legal.lan === first[3]), `ponder ${first[3]} is legal`);
    engine.send('position startpos moves e2e4');
    const move = engine.send('go').at(-1).split(' ')[1];
    const position = new Chess();
    position.move('e4');
    assert.match(move, /^[a-h][1-8][a-h][1-8]$/);
    assert.ok(!position.moves({ verbose: true }).some((legal) => legal.lan === move), `${move} is legal`);

    // A crash is thrown to the caller; then the module has ended for good, with the status a
    // shell gives the native program's abort, and answers nothing.
    const crashing = await webProgram('tarnwick-uci')({ arguments: ['--fault', 'crash'] });
    assert.deepEqual(crashing.send('isready'), ['readyok']);
    assert.equal(crashing.status, null);
    assert.throws(() => crashing.send('go'), /Aborted/);
    assert.equal(crashing.status, 134);
    for (const line of ['isready', 'go', 'd', 'quit']) assert.deepEqual(crashing.send(line), [], line);
    assert.deepEqual(crashing.readLines(), []);
    assert.deepEqual(crashing.endInput(), []);
    assert.equal(crashing.status, 134);
    assert.equal(runNative('tarnwick-uci', Buffer.from('go\n'), ['--fault', 'crash']).signal, 'SIGABRT');
    const exiting = await webProgram('tarnwick-uci')({ arguments: ['--fault', 'exit=7'] });
    assert.deepEqual(exiting.send('go'), []);
    assert.equal(exiting.status, 7);
  });

  test('a late bestmove is held while the UCI module goes on answering, and stop brings it', async () => {
    const engine = await webProgram('tarnwick-uci')({ arguments: ['--fault', 'late=200'] });
    const asked = Date.now();
    assert.deepEqual(engine.send('go'), []);
    assert.deepEqual(engine.send('isready'), ['readyok']);
    const reply = await heldReply(engine);
    assert.ok(Date.now() - asked >= 200);
    assert.match(reply.at(-1), /^bestmove /);

    const thinking = await webProgram('tarnwick-uci')({ arguments: ['--think', '5000'] });
    assert.deepEqual(thinking.send('go'), []);
    assert.ok(thinking.dueIn() > 4000);
    assert.match(thinking.send('stop').at(-1), /^bestmove /);
    assert.equal(thinking.dueIn(), -1);
  });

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
    assert.equal(crashing.status, 134);
    for (const line of ['print', 'd2d4', 'ping 1']) assert.deepEqual(crashing.send(line), [], line);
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
    const reply = await heldReply(engine);
    assert.ok(Date.now() - asked >= 200);
    assert.match(reply.at(-1), /^move /);
  });

  test('the xboard module: slowstart holds the greeting and the lines after it; slowquit lingers', async () => {
    const engine = await webProgram('tarnwick')({ arguments: ['--fault', 'slowstart=100', '--fault', 'slowquit=300', '--fault', 'refuse@2'] });
    assert.deepEqual(engine.readLines(), []);
    assert.deepEqual(engine.send('e2e4'), [], 'read while the greeting waits');
    const greeted = await wokenUntilDone(engine);
    assert.equal(greeted[0], 'feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0');
    assert.match(greeted[1], /^move /);
    assert.deepEqual(engine.send('d2d4'), ['Illegal move: d2d4']);
    engine.send('quit');
    assert.equal(engine.status, 0);
    assert.equal(engine.dueIn(), 300, 'the time it lingers after quit');
  });

  test('a frozen run with faults gives the native program\'s bytes', async () => {
    const uci = Buffer.from(
      'uci\nisready\nposition startpos moves e2e4\ngo\nposition startpos moves e2e4 e7e5\ngo\n' +
        'position startpos moves e2e4 e7e5 g1f3\ngo\nposition startpos moves e2e4 e7e5 g1f3 b8c6\ngo\n',
    );
    const uciArgs = [...frozen, '--fault', 'flood@1=2', '--fault', 'badpv@2+', '--fault', 'malformed@3', '--fault', 'spaces@4'];
    const xboard = Buffer.from('e2e4\nd2d4\ng1f3\nnew\ne2e4\n');
    const xboardArgs = [...frozen, '--fault', 'noise@1+', '--fault', 'flood@3=2', '--fault', 'offerdraw@3', '--fault', 'crlf@5', '--fault', 'claim@5'];
    for (const [name, input, args] of [['tarnwick-uci', uci, uciArgs], ['tarnwick', xboard, xboardArgs]]) {
      const web = await runWeb(name, input, args);
      const native = runNativeAnswers(name, input, args);
      assert.equal(web.status, native.status, name);
      assert.equal(Buffer.compare(web.out, native.out), 0, `${name}:\n${web.out}\n---\n${native.out}`);
    }
  });

  test('a fault the protocol has not ends the UCI module at start with status 2', async () => {
    const engine = await webProgram('tarnwick-uci')({ arguments: ['--fault', 'refuse'] });
    assert.deepEqual(engine.readLines(), []);
    assert.equal(engine.status, 2);
    assert.equal(engine.readErrorLines()[0], "tarnwick-uci: fault kind 'refuse' is for the xboard program only");
  });
}

if (part === 'chromium') {
  const { openSite } = await import('./browser.mjs');

  test('the workers take their faults from the URL', async (t) => {
    const { server, page, faults } = await openSite(t, site());
    await page.goto(`${server.url}index.html`);
    const seen = await page.evaluate(async () => {
      // Sends `lines` and collects the replies, each with its time, until `until` (of the replies
      // and the error) holds, and for a while after it, to see what else comes; or for `ms`
      // milliseconds where nothing is to come.
      const talk = (worker, lines, until, ms = 20000) =>
        new Promise((resolve) => {
          const replies = [];
          const start = performance.now();
          let error = null;
          let ending = false;
          const end = () => resolve({ replies, error });
          const check = () => {
            if (ending || !until(replies, error)) return;
            ending = true;
            setTimeout(end, 300);
          };
          worker.onmessage = (event) => {
            replies.push({ line: String(event.data), at: performance.now() - start });
            check();
          };
          worker.onerror = (event) => {
            error = event.message || 'error';
            event.preventDefault();
            check();
          };
          lines.forEach((line) => worker.postMessage(line));
          setTimeout(end, ms);
        });
      const said = (start) => (replies) => replies.some((reply) => reply.line.startsWith(start));
      const failed = (replies, error) => error !== null;
      const late = await talk(new Worker('tarnwick.js?fault=late@1=300&think=100'), ['e2e4', 'foo'], said('move '));
      const crash = await talk(new Worker('tarnwick.js?fault=crash'), ['foo', 'e2e4'], failed);
      const exit = await talk(new Worker('tarnwick.js?fault=exit=3'), ['e2e4', 'foo'], said('feature '));
      const xboard = await talk(new Worker('tarnwick.js?fault=resign@3&fault=noise'), ['e2e4', 'd2d4'], said('resign'));
      const uciLate = await talk(new Worker('tarnwick-uci.js?fault=late@0=300&think=100'), ['position startpos', 'go', 'isready'], said('bestmove '));
      const uciCrash = await talk(new Worker('tarnwick-uci.js?fault=crash'), ['isready', 'go'], failed);
      const uciExit = await talk(new Worker('tarnwick-uci.js?fault=exit=3'), ['go', 'isready'], () => false, 800);
      return { late, crash, exit, xboard, uciLate, uciCrash, uciExit };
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
    assert.equal(seen.uciLate.replies[0].line, 'readyok', `answered while the move waits: ${lines(seen.uciLate)}`);
    const best = seen.uciLate.replies.find((reply) => reply.line.startsWith('bestmove '));
    assert.ok(best && best.at >= 400, `the bestmove after think and late: ${JSON.stringify(seen.uciLate.replies)}`);
    assert.deepEqual(lines(seen.uciCrash), ['readyok']);
    assert.ok(seen.uciCrash.error, 'a crash is the UCI worker\'s uncaught error');
    assert.deepEqual(lines(seen.uciExit), [], 'exit closes the UCI worker: isready goes unanswered');
    assert.equal(seen.uciExit.error, null);
    // The crashes' uncaught errors are the one fault the page may see.
    assert.ok(faults.every((fault) => /Aborted/.test(fault)), faults.join('\n'));
  });
}
