// The web programs as modules in node: what a script or a test of a web GUI meets.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import zlib from 'node:zlib';

import { site, webProgram } from './programs.mjs';

const frozen = ['--frozen-clock', '1800000000'];

test('the UCI module answers the commands of a GUI session', async () => {
  const engine = await webProgram('tarnwick-uci')({ arguments: frozen });
  assert.deepEqual(engine.readLines(), [], 'the UCI program says nothing before it is asked');
  const handshake = engine.send('uci');
  assert.deepEqual(handshake.slice(0, 2), ['id name Tarnwick 0.4.0', 'id author the Tarnwick developers']);
  assert.equal(handshake.at(-1), 'uciok');
  assert.ok(handshake.slice(2, -1).every((line) => line.startsWith('option name ')), handshake.join('\n'));
  assert.deepEqual(engine.send('isready'), ['readyok']);
  assert.deepEqual(engine.send('isready\risready\r\nisready\nisready'), ['readyok', 'readyok', 'readyok', 'readyok'],
    'a carriage return, a line feed or both end a command within what is sent');
  assert.deepEqual(engine.send('ucinewgame'), []);
  assert.deepEqual(engine.send('position startpos moves e2e4 e7e5'), []);

  const [info, best] = engine.send('go wtime 1000 btime 1000');
  assert.match(info, /^info depth 1 score cp -?\d+ nodes \d+ time 1 pv [a-h][1-8][a-h][1-8]$/);
  assert.match(best, /^bestmove [a-h][1-8][a-h][1-8]$/);
  assert.equal(info.split(' ').at(-1), best.split(' ')[1], 'the pv is the bestmove');

  const held = engine.send('go infinite');
  assert.equal(held.length, 1, 'go infinite holds its bestmove back');
  assert.match(held[0], /^info depth 1 /);
  assert.deepEqual(engine.send('isready'), ['readyok'], 'isready is answered while a search is held');
  assert.deepEqual(engine.send('stop'), [best], 'stop releases the same bestmove');

  assert.deepEqual(engine.send('position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1'), []);
  assert.deepEqual(engine.send('go'), ['info depth 0 score cp 0', 'bestmove (none)'], 'stalemate');
  assert.deepEqual(engine.send('position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1'), []);
  assert.deepEqual(engine.send('go'), ['info depth 0 score mate 0', 'bestmove (none)'], 'checkmate');
  const refused = engine.send('position fen 8/8/8/8/8/8/8/8 w - - 0 1');
  assert.equal(refused.length, 1);
  assert.match(refused[0], /^info string invalid FEN \(.+\).*: 8\/8\/8\/8\/8\/8\/8\/8 w - - 0 1$/);
  assert.equal(engine.send('go').at(-1), 'bestmove (none)', 'no move for a refused position');

  assert.equal(engine.status, null);
  assert.deepEqual(engine.send('quit'), []);
  assert.equal(engine.status, 0, 'quit ends the program with status 0');
  assert.deepEqual(engine.send('isready'), [], 'nothing is read after quit');
});

test('the xboard module greets, plays and ends on quit', async () => {
  const engine = await webProgram('tarnwick')({ arguments: frozen });
  assert.deepEqual(engine.readLines(), ['feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0']);
  assert.match(engine.send('e2e4')[0], /^move [a-h][1-8][a-h][1-8]$/);
  assert.deepEqual(engine.send('e2e5'), ['Illegal move: e2e5']);
  assert.deepEqual(engine.send('force'), []);
  assert.equal(engine.send('print').length, 10, 'the diagram: eight ranks, a blank line and the files');
  assert.deepEqual(engine.send('quit'), []);
  assert.equal(engine.status, 0);
});

test('the command line comes from the module arguments, and node\'s own is not read', async () => {
  const version = await webProgram('tarnwick-uci')({ arguments: ['--version'] });
  assert.deepEqual(version.readLines(), [
    'Tarnwick 0.4.0',
    'Copyright (c) 2026 the Tarnwick developers',
    'Free software under the MIT License, whose text comes with the program; no warranty.',
  ]);
  assert.equal(version.status, 0);
  const refused = await webProgram('tarnwick')({ arguments: ['--frozen-clock', 'soon'] });
  assert.deepEqual(refused.readLines(), []);
  assert.equal(refused.readErrorLines()[0], "tarnwick: invalid number of seconds for '--frozen-clock': 'soon'");
  assert.equal(refused.status, 2);
  const plain = await webProgram('tarnwick-uci')();
  assert.equal(plain.status, null, 'without arguments the engine starts');
  assert.deepEqual(plain.send('isready'), ['readyok']);
});

test('a separate instance keeps a game of its own', async () => {
  const create = webProgram('tarnwick-uci');
  const [first, second] = await Promise.all([create({ arguments: frozen }), create({ arguments: frozen })]);
  first.send('position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1');
  assert.deepEqual(first.send('go').at(-1), 'bestmove (none)');
  assert.notEqual(second.send('go').at(-1), 'bestmove (none)');
});

// What a page's worker downloads: the script and its wasm, as a server sends them gzipped.
test('the worker downloads at most 100 KB gzipped', () => {
  const gzipped = ['tarnwick-uci.js', 'tarnwick-uci.wasm']
    .map((name) => zlib.gzipSync(fs.readFileSync(path.join(site(), name)), { level: 9 }).length)
    .reduce((sum, size) => sum + size, 0);
  assert.ok(gzipped <= 100 * 1024, `${gzipped} bytes`);
});
