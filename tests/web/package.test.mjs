// The npm package as its user meets it: installed from tarnwick-<version>.tgz into a scratch
// project (no registry needed: it has no dependencies), loaded by require and by import (of the
// package and of its ES module's name) in a node process of its own, and spoken to in UCI; the
// licences in the package and on the site.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { scratch, site } from './programs.mjs';

const version = '0.4.0';
const licence = fs.readFileSync(new URL('../../LICENSE', import.meta.url), 'utf8');

test('the package installs and runs in node', () => {
  const project = path.join(scratch(), 'package-user');
  fs.rmSync(project, { recursive: true, force: true });
  fs.mkdirSync(project, { recursive: true });
  fs.writeFileSync(path.join(project, 'package.json'), '{ "name": "package-user", "private": true }\n');
  const tarball = path.join(site(), `tarnwick-${version}.tgz`);
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', tarball], {
    cwd: project,
    stdio: 'inherit',
  });

  const installed = path.join(project, 'node_modules', 'tarnwick');
  assert.deepEqual(fs.readdirSync(installed).sort(), [
    'LICENSE',
    'README.md',
    'package.json',
    'tarnwick-uci.d.mts',
    'tarnwick-uci.d.ts',
    'tarnwick-uci.js',
    'tarnwick-uci.mjs',
    'tarnwick-uci.wasm',
  ]);
  const manifest = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
  assert.equal(manifest.version, version);
  assert.equal(manifest.license, 'MIT');
  assert.equal(fs.readFileSync(path.join(installed, 'LICENSE'), 'utf8'), licence);

  const script = `
    const createTarnwickUci = require('tarnwick');
    createTarnwickUci({ arguments: ['--frozen-clock', '1800000000'] }).then((engine) => {
      const replies = ['uci', 'isready', 'position startpos moves e2e4', 'go', 'quit'].flatMap((line) => engine.send(line));
      console.log(JSON.stringify({ replies, status: engine.status }));
    });`;
  const viaRequire = JSON.parse(execFileSync('node', ['-e', script], { cwd: project, encoding: 'utf8' }));
  assert.equal(viaRequire.status, 0);
  const { replies } = viaRequire;
  assert.equal(replies[0], 'id name Tarnwick 0.4.0');
  assert.deepEqual(replies.slice(replies.indexOf('uciok'), -2), ['uciok', 'readyok']);
  assert.match(replies.at(-1), /^bestmove [a-h][1-8][a-h][1-8]/);

  const moduleScript = `
    import createTarnwickUci from 'tarnwick';
    const engine = await createTarnwickUci();
    console.log(engine.send('isready').join());`;
  const viaImport = execFileSync('node', ['--input-type=module', '-e', moduleScript], { cwd: project, encoding: 'utf8' });
  assert.equal(viaImport.trim(), 'readyok');

  // The ES module's name leads node to the form that runs there; the browser's form, loaded by
  // its path, refuses at once rather than never settling.
  const subpathScript = `
    import createTarnwickUci from 'tarnwick/tarnwick-uci.mjs';
    const engine = await createTarnwickUci();
    console.log(engine.send('isready').join());`;
  const viaSubpath = execFileSync('node', ['--input-type=module', '-e', subpathScript], { cwd: project, encoding: 'utf8', timeout: 20000 });
  assert.equal(viaSubpath.trim(), 'readyok');
  const browserFormScript = `
    const { default: createTarnwickUci } = await import(${JSON.stringify(path.join(installed, 'tarnwick-uci.mjs'))});
    await createTarnwickUci().then(() => console.log('resolved'), (error) => console.log(error.message));`;
  const browserForm = execFileSync('node', ['--input-type=module', '-e', browserFormScript], { cwd: project, encoding: 'utf8', timeout: 20000 });
  assert.match(browserForm.trim(), /^tarnwick-uci\.wasm cannot be read by the browser form in node: there, import "tarnwick"/);
});

test('the site carries the licence of the engine and of each library it takes from npm', () => {
  assert.equal(fs.readFileSync(path.join(site(), 'LICENSE'), 'utf8'), licence);
  const libraries = [
    ['cm-chessboard', /^MIT License$/m],
    ['chess.js', /^Redistribution and use in source and binary forms, with or without$/m],  // BSD-2-Clause
  ];
  for (const [library, wording] of libraries) {
    const text = fs.readFileSync(path.join(site(), 'vendor', library, 'LICENSE'), 'utf8');
    assert.match(text, wording, `${library}'s LICENSE`);
    assert.doesNotMatch(text, /GNU General Public License/, `${library}'s LICENSE`);
  }
});
