// Every engine command the docs give, in whatever client's form (a command line, cutechess-cli's
// arg=, python-chess's popen list, xboard's -fcp, GNOME Chess's arg-LEVEL-N keys, a worker's
// URL), is one the programs take: started with its options, neither program refuses them.
// And python-chess's recipe makes the reply late by more than the library's 10 s beyond its
// limit, the only lateness python-chess reports.
// Usage: node recipes.mjs SOURCE_DIR TARNWICK TARNWICK_UCI
import {spawn} from 'node:child_process';
import {readdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';

const [sourceDir, xboardProgram, uciProgram] = process.argv.slice(2);
const programs = {
  tarnwick: xboardProgram,
  'tarnwick-uci': uciProgram
};
const valued = new Set(['--fault', '--think', '--frozen-clock', '--protocol', '--seed', '--line', '--lines', '--log']);
const urlOptions = ['fault', 'think', 'frozen-clock', 'protocol', 'seed'];

// A page's text as its code: a manual page without its escapes and fonts; Markdown with each code
// span on one line (fenced blocks as they are).
function pageText(file) {
  const text = readFileSync(file, 'utf8');
  if (file.endsWith('.6'))
    return text.replace(/\\f[BIRP]/g, '')
        .replace(/\\%/g, '')
        .replace(/\\-/g, '-')
        .replace(/\\e/g, '\\')
        .replace(/^\.[A-Z]+ ?/gm, '');
  return text.split(/(^```[^\n]*\n[\s\S]*?^```$)/m)
      .map((part, index) => (index % 2 ? part : part.replace(/`[^`]+`/g, (span) => span.replace(/\n/g, ' '))))
      .join('');
}

// Words as a shell splits them: quotes group, and are dropped.
function shellWords(text) {
  const words = [];
  for (const match of text.matchAll(/"([^"]*)"|'([^']*)'|(\S+)/g)) words.push(match[1] ?? match[2] ?? match[3]);
  return words;
}

// The options at the start of words: --name VALUE, --name=VALUE, or a bare --name.
function leadingOptions(words) {
  const options = [];
  for (let index = 0; index < words.length; ++index) {
    const word = words[index].replace(/[`'")\],;]+$/, '');
    if (!/^--[a-z][a-z-]*(=.*)?$/.test(word)) break;
    options.push(word);
    if (valued.has(word) && index + 1 < words.length) options.push(words[++index].replace(/[`'")\],;]+$/, ''));
  }
  return options;
}

function commandsIn(text) {
  const found = [];
  const add = (program, args) => args.length > 0 && found.push({program, args});
  const cutechessArgs = (text) => [...text.matchAll(/arg=([^\s`]+)/g)].map((arg) => arg[1]);
  for (const match of text.matchAll(/cmd=(tarnwick(?:-uci)?)((?: +arg=\S+)*)/g)) add(match[1], cutechessArgs(match[2]));
  // cutechess-cli's arguments alone: for either program.
  for (const match of text.matchAll(/`((?:arg=\S+ ?)+)`/g)) add(null, cutechessArgs(match[1]));
  // python-chess's lists, and the node module factory's arguments.
  for (const match of text.matchAll(/\["(tarnwick(?:-uci)?)"((?:, *"[^"]*")*)\]/g))
    add(match[1], [...match[2].matchAll(/"([^"]*)"/g)].map((word) => word[1]));
  for (const match of text.matchAll(/arguments: *\[([^\]]*)\]/g))
    add('tarnwick-uci', [...match[1].matchAll(/'([^']*)'/g)].map((word) => word[1]));
  for (const match of text.matchAll(/-fcp '(tarnwick(?:-uci)?) ([^']*)'/g)) add(match[1], shellWords(match[2]));
  for (const match of text.matchAll(/(tarnwick(?:-uci)?)\.js\?([^'"`\s)]*)/g)) {
    const args = [];
    for (const [name, value] of new URLSearchParams(match[2].replace(/\+/g, '%2B')))
      if (urlOptions.includes(name)) args.push(`--${name}`, value);
    add(match[1], args);
  }
  // GNOME Chess: one argument per key, numbered from 0 (the easy level's keys stand for all).
  let gnome = null;
  for (const match of text.matchAll(/arg-easy-(\d+)=([^\s`,;)]+)/g)) {
    if (match[1] === '0') found.push((gnome = {program: 'tarnwick-uci', args: []}));
    if (gnome) gnome.args.push(match[2]);
  }
  // A command line: the program's name, then its options.
  for (const match of text.matchAll(/(?:^|[\s`'(])(tarnwick(?:-uci)?)(?=[ \t])([^\n`]*)/gm)) {
    const args = leadingOptions(shellWords(match[2]));
    if (args.length > 0) add(match[1], args);
  }
  return found;
}

// Refused options end the program at once with status 2; anything else (it answered, crashed
// on purpose, or is still running) is taken. A command for either program is taken by one.
async function taken(command) {
  if (command.program) return status(command);
  const uci = await status({...command, program: 'tarnwick-uci'});
  return uci.code === 2 ? status({...command, program: 'tarnwick'}) : uci;
}

function status(command) {
  return new Promise((resolve) => {
    const child = spawn(programs[command.program], command.args, {stdio: ['pipe', 'ignore', 'pipe']});
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.stdin.on('error', () => {});
    child.stdin.end(command.program === 'tarnwick' ? 'quit\n' : 'uci\nisready\nquit\n');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({code, signal, stderr});
    });
  });
}

const pages = [join(sourceDir, 'README.md')].concat(readdirSync(join(sourceDir, 'docs'))
                                                        .filter((name) => /\.(md|6)$/.test(name))
                                                        .map((name) => join(sourceDir, 'docs', name)));
const commands = new Map();
for (const page of pages)
  for (const command of commandsIn(pageText(page))) {
    const key = [command.program ?? 'either program', ...command.args].join(' ');
    if (!commands.has(key)) commands.set(key, {...command, page: page.slice(sourceDir.length + 1)});
  }

let failures = 0;
let passes = 0;
const fail = (text) => {
  ++failures;
  console.log(`FAIL: ${text}`);
};
const pass = (text) => {
  ++passes;
  console.log(`ok   ${text}`);
};
if (commands.size < 20) fail(`only ${commands.size} engine commands found in the docs; has their form changed?`);
for (const [key, command] of commands) {
  const result = await taken(command);
  if (result.code === 2)
    fail(`${command.page}: \`${key}\` is refused: ${result.stderr.split('\n')[0]}`);
  else
    pass(`${command.page}: ${key}`);
}

// python-chess raises a timeout only for a reply more than 10 s past Limit(time=T).
for (const page of pages.filter((name) => name.endsWith('.md'))) {
  for (const block of readFileSync(page, 'utf8').matchAll(/```python\n([\s\S]*?)```/g)) {
    const late = block[1].match(/late@\d+=(\d+)/);
    const limit = block[1].match(/Limit\(time=([\d.]+)\)/);
    if (!late || !limit) continue;
    const past = Number(late[1]) - Number(limit[1]) * 1000;
    if (past <= 10000)
      fail(`${page}: a python-chess recipe's move is only ${
          past} ms past its limit, which python-chess takes without a word`);
    else
      pass(`${page.slice(sourceDir.length + 1)}: python-chess's move ${past} ms past its limit`);
  }
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures > 0 ? 1 : 0);
