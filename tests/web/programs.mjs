// What the node tests share: the web programs as modules, fed a session of input bytes line by
// line as the native programs read their standard input, and the native programs themselves.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: the test is run by ctest (tests/web.cmake)`);
  return value;
}

export const site = () => required('TARNWICK_WEB_SITE');
export const scratch = () => required('TARNWICK_WEB_SCRATCH');
export const fuzzDirectory = () => required('TARNWICK_FUZZ_DIR');
export const nativeProgram = { tarnwick: () => required('TARNWICK_NATIVE'), 'tarnwick-uci': () => required('TARNWICK_NATIVE_UCI') };

// The module factory of one web program of the site: 'tarnwick' or 'tarnwick-uci'.
export function webProgram(name) {
  return require(path.join(site(), `${name}.js`));
}

function concat(chunks) {
  return Buffer.concat(chunks.map((chunk) => Buffer.from(chunk)));
}

// Runs the web program `name` with `args` on `input` (bytes) as the native program runs on its
// standard input: the lines split at line feeds, a last line without one kept, the run over at
// the end of input or when the program ends. Resolves with its output, error and exit status.
export async function runWeb(name, input, args = []) {
  const engine = await webProgram(name)({ arguments: args });
  const out = [engine.takeBytes(1)];
  const err = [engine.takeBytes(2)];
  let start = 0;
  while (engine.status === null && start < input.length) {
    let end = input.indexOf(0x0a, start);
    if (end < 0) end = input.length;
    out.push(engine.sendBytes(input.subarray(start, end)));
    err.push(engine.takeBytes(2));
    start = end + 1;
  }
  out.push(engine.endInputBytes());
  err.push(engine.takeBytes(2));
  return { out: concat(out), err: concat(err), status: engine.status };
}

export function runNative(name, input, args = []) {
  const run = spawnSync(nativeProgram[name](), args, { input, maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  return { out: run.stdout, err: run.stderr, status: run.status, signal: run.signal };
}

// The native UCI program greets when it starts (GUIs such as Scid wait for a first line); the
// worker, which a page talks to at once, does not. What the native program answered, without it.
export function runNativeAnswers(name, input, args = []) {
  const run = runNative(name, input, args);
  if (name === 'tarnwick-uci') {
    const version = runNative(name, Buffer.alloc(0), ['--version']).out.toString().split('\n')[0];
    const greeting = Buffer.from(`${version} by the Tarnwick developers\n`);
    if (run.out.subarray(0, greeting.length).equals(greeting)) run.out = run.out.subarray(greeting.length);
  }
  return run;
}
