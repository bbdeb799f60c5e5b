// The UCI options in the web module: declared and taken as natively, and a transcript refused
// cleanly, the browser build having no files.
import assert from 'node:assert/strict';
import test from 'node:test';

import { webProgram } from './programs.mjs';

test('the web module takes the options managers set and refuses a log file', async () => {
  const engine = await webProgram('tarnwick-uci')({ arguments: ['--frozen-clock', '1800000000'] });
  const handshake = engine.send('uci');
  for (const name of ['Threads', 'Hash', 'Clear Hash', 'Move Overhead', 'SyzygyPath', 'UCI_ShowWDL', 'Debug Log File']) {
    assert.equal(handshake.filter((line) => line.startsWith(`option name ${name} type `)).length, 1, name);
  }
  for (const line of ['setoption name Threads value 4', 'setoption name Hash value 64', 'setoption name Clear Hash',
    'setoption name Move Overhead value 30', 'setoption name SyzygyPath value /some dir/x',
    'setoption name UCI_ShowWDL value true']) {
    assert.deepEqual(engine.send(line), [], line);
  }
  assert.deepEqual(engine.send('setoption name Debug Log File value /tmp/tarnwick.log'),
    ["info string option Debug Log File: cannot open the log file '/tmp/tarnwick.log' for writing: the browser build has no files: unchanged"]);
  assert.deepEqual(engine.send('isready'), ['readyok'], 'the engine goes on');
  assert.match(engine.send('position startpos\ngo')[0], /^info depth 1 score cp -?\d+ wdl \d+ \d+ \d+ nodes /);

  const logged = await webProgram('tarnwick-uci')({ arguments: ['--log', '/tmp/tarnwick.log'] });
  assert.deepEqual(logged.readLines(), []);
  assert.equal(logged.status, 2);
  assert.equal(logged.readErrorLines()[0],
    "tarnwick-uci: cannot open the log file '/tmp/tarnwick.log' for writing: the browser build has no files");
});
