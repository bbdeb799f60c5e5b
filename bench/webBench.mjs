// The browser build's figures, in node: the reply step and the UCI round trip of the wasm build
// as a ratio to the native build (the same timer, web/bench/replyTimer.cpp, built both ways and
// run in alternation), the same round trip as a caller of the module's send() meets it, the
// start-up from loading the module to "uciok", and the sizes of what a worker downloads.
// Usage: node webBench.mjs NATIVE_BUILD WEB_BUILD SITE   (make bench: build/bench build/web-cmake build/web)
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const [nativeBuild, webBuild, site] = process.argv.slice(2);
const nativeTimer = path.join(nativeBuild ?? '', 'web/bench/web_reply_timer');
const wasmTimer = path.join(webBuild ?? '', 'web/bench/web_reply_timer.js');
const worker = path.join(site ?? '', 'tarnwick-uci.js');
for (const file of [nativeTimer, wasmTimer, worker]) {
  if (!fs.existsSync(file)) {
    console.log(`web bench: skipped, ${file} is missing (make web builds it)`);
    process.exit(0);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const row = (name, value, unit) => console.log(`${name.padEnd(34)} ${String(value).padStart(16)}  ${unit}`);
const fields = (line) => Object.fromEntries(line.trim().match(/(\w+) (\S+)/g).map((pair) => pair.split(' ')));

// 1. The same timer, native and wasm, nine runs each in alternation on one CPU (BENCH_CPU, or
// the last this process may use; BENCH_CPU=none for none), so that a change in the machine's
// load falls on both; each run gives the best of its ten repeats, and the ratio is the median
// of the nine pairs' ratios.
const cpus = fs.readFileSync('/proc/self/status', 'utf8').match(/Cpus_allowed_list:\s*(\S+)/)?.[1] ?? '';
const lastCpu = cpus.split(',').at(-1)?.split('-').at(-1);
const cpu = process.env.BENCH_CPU && process.env.BENCH_CPU !== 'auto' ? process.env.BENCH_CPU : lastCpu;
const hasTaskset = spawnSync('taskset', ['-V']).status === 0;
const pinned = (command, args) => (cpu && cpu !== 'none' && hasTaskset ? ['taskset', ['-c', cpu, command, ...args]] : [command, args]);
const timed = (command, args) => fields(execFileSync(...pinned(command, args), { encoding: 'utf8' }));
const runs = { native: [], wasm: [] };
for (let run = 0; run < 9; ++run) {
  runs.native.push(timed(nativeTimer, ['10']));
  runs.wasm.push(timed(process.execPath, ['--no-experimental-fetch', wasmTimer, '10']));
}
const figure = (build, key) => median(runs[build].map((run) => Number(run[key])));
const ratio = (key) => median(runs.wasm.map((run, i) => run[key] / runs.native[i][key]));
const reply = { native: figure('native', 'reply_ns'), wasm: figure('wasm', 'reply_ns'), ratio: ratio('reply_ns') };
const trip = { native: figure('native', 'roundtrip_ns'), wasm: figure('wasm', 'roundtrip_ns'), ratio: ratio('roundtrip_ns') };
const list = (build, key) => runs[build].map((run) => (run[key] / 1000).toFixed(1)).join(' ');
console.log(`web bench: timer runs on CPU ${cpu}`);
console.log(`web bench: reply step, us: native ${list('native', 'reply_ns')}; wasm ${list('wasm', 'reply_ns')}`);
console.log(`web bench: round trip, us: native ${list('native', 'roundtrip_ns')}; wasm ${list('wasm', 'roundtrip_ns')}`);

// 2. Through the module's send(), as a node script or a test of a web GUI calls it.
const require = createRequire(import.meta.url);
const createTarnwickUci = require(path.resolve(worker));
const engine = await createTarnwickUci({ arguments: ['--frozen-clock', '1800000000'] });
const perPly = [];
for (let game = 0; game < 5; ++game) {
  engine.send('ucinewgame');
  const moves = [];
  const start = performance.now();
  for (let ply = 0; ply < 300; ++ply) {
    engine.send(`position startpos moves ${moves.join(' ')}`);
    const best = engine.send('go').at(-1).split(' ')[1];
    if (best === '(none)') {
      engine.send('ucinewgame');
      moves.length = 0;
    } else {
      moves.push(best);
    }
  }
  perPly.push(((performance.now() - start) * 1000) / 300);
}

// 3. Start-up: a fresh node process loads the module and asks "uci"; the time from before the
// load to the "uciok" line, median of 11 processes.
const startScript = `
  const start = performance.now();
  require(${JSON.stringify(path.resolve(worker))})().then((engine) => {
    if (engine.send('uci').at(-1) !== 'uciok') process.exit(1);
    console.log(performance.now() - start);
  });`;
const startups = [];
for (let run = 0; run < 11; ++run) startups.push(Number(execFileSync(process.execPath, ['-e', startScript], { encoding: 'utf8' })));

// 4. Sizes, raw and gzipped at the highest level, as a server would send them.
const size = (name) => {
  const bytes = fs.readFileSync(path.join(site, name));
  return { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
};
const kb = (bytes) => (bytes / 1024).toFixed(1);

console.log('');
row('web: reply step (go), wasm / native', reply.ratio.toFixed(2), `median ratio of 9 pairs (${(reply.wasm / 1000).toFixed(2)} us against ${(reply.native / 1000).toFixed(2)} us per go; target <= 2.5)`);
row('web: UCI round trip, wasm / native', trip.ratio.toFixed(2), `median ratio of 9 pairs, 300-ply game (${(trip.wasm / 1000).toFixed(2)} us against ${(trip.native / 1000).toFixed(2)} us per ply; target <= 2.5)`);
row('web: round trip through send()', median(perPly).toFixed(2), 'us per ply (position + go, the JavaScript strings included)');
row('web: start-up to uciok', median(startups).toFixed(1), `ms from loading the module in node (median of 11 processes; ${Math.min(...startups).toFixed(1)} to ${Math.max(...startups).toFixed(1)})`);
for (const name of ['tarnwick-uci.js', 'tarnwick-uci.wasm', 'tarnwick-uci.mjs', 'tarnwick.js', 'tarnwick.wasm']) {
  const { raw, gzip } = size(name);
  row(`web: ${name}`, kb(gzip), `KB gzipped (${kb(raw)} KB raw)`);
}
const download = size('tarnwick-uci.js').gzip + size('tarnwick-uci.wasm').gzip;
row('web: what the worker downloads', kb(download), 'KB gzipped: tarnwick-uci.js and .wasm (limit 100 KB)');
