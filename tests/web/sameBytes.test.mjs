// The web programs say what the native ones say, byte for byte: standard output, standard
// error and the exit status, on the fuzzer's seed and regression sessions (CRLF lines, odd
// bytes, a NUL, a last line without its line feed, input after quit), on long games with the
// clock frozen, and on the command line's help, version and refusals.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { fuzzDirectory, runNative, runNativeAnswers, runWeb } from './programs.mjs';

const frozen = ['--frozen-clock', '1800000000'];

async function assertSameBytes(name, input, args, label) {
  const native = runNativeAnswers(name, input, args);
  const web = await runWeb(name, input, args);
  assert.ok(native.out.length + native.err.length > 0, `${label}: the native program said nothing`);
  assert.equal(web.status, native.status, `${label}: exit status`);
  assert.equal(web.err.toString('latin1'), native.err.toString('latin1'), `${label}: standard error`);
  assert.equal(web.out.toString('latin1'), native.out.toString('latin1'), `${label}: standard output`);
}

function sessions(folder) {
  const directory = path.join(fuzzDirectory(), folder);
  if (!fs.existsSync(directory)) return [];
  return fs
    .readdirSync(directory)
    .filter((file) => !file.startsWith('.'))
    .sort()
    .map((file) => ({ file, input: fs.readFileSync(path.join(directory, file)) }));
}

const corpora = [
  { name: 'tarnwick', folders: ['seeds', 'regressions'] },
  { name: 'tarnwick-uci', folders: ['uci-seeds', 'uci-regressions'] },
];

for (const { name, folders } of corpora) {
  test(`${name}: the fuzz seed and regression sessions`, async () => {
    const all = folders.flatMap(sessions);
    assert.ok(all.length >= 10, `sessions found in ${folders.join(', ')}`);
    for (const { file, input } of all) await assertSameBytes(name, input, frozen, file);
  });

  test(`${name}: the command line`, async () => {
    const lines = [['--help'], ['--version'], ['--no-such-option'], ['--frozen-clock'], ['--frozen-clock=-1'], ['stray']];
    // No input: the program may end before it reads any.
    for (const args of lines) await assertSameBytes(name, Buffer.alloc(0), args, args.join(' '));
  });
}

// Games of 3,000 "go" with the clock frozen at three readings; then the UCI program is told the
// xboard program's game one ply more at a time, as a GUI tells it, with a "go" after each.
test('long games with the clock frozen', async () => {
  for (const seconds of ['1800000000', '1800000001', '1234567']) {
    const args = ['--frozen-clock', seconds];
    const xboardInput = Buffer.from(`new\n${'go\n'.repeat(3000)}print\n`);
    await assertSameBytes('tarnwick', xboardInput, args, `3,000 go at ${seconds}`);

    const moves = runNative('tarnwick', xboardInput, args)
      .out.toString()
      .split('\n')
      .filter((line) => line.startsWith('move '))
      .map((line) => line.slice(5));
    assert.ok(moves.length > 100, `the game at ${seconds} has ${moves.length} moves`);
    const lines = ['uci', 'isready', 'position startpos', 'go'];
    for (let ply = 1; ply <= moves.length; ++ply) {
      lines.push(`position startpos moves ${moves.slice(0, ply).join(' ')}`, 'go');
    }
    lines.push('d', 'quit');
    await assertSameBytes('tarnwick-uci', Buffer.from(lines.join('\n') + '\n'), args, `UCI game at ${seconds}`);
  }
});
