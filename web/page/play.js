// The page: a game kept by chess.js, shown on cm-chessboard, played against Tarnwick's UCI
// program in a Web Worker. The engine is told the whole game before each of its moves, as a UCI
// GUI tells it. ?clock=SECONDS runs the engine with its clock frozen at SECONDS, so that the
// same moves get the same answers; ?fault=...&think=... are given to the engine as they are (its
// faults and thinking time, for trying a GUI's reactions by hand). The game is kept in the page's
// storage, so that a reload goes on with it; New game starts afresh.
import { Chess, DEFAULT_POSITION } from './vendor/chess.js/chess.js';
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import {
  PromotionDialog,
  PROMOTION_DIALOG_RESULT_TYPE,
} from './vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';

const selfPlayPause = 350; // ms between the moves of a game Tarnwick plays against itself
// A move typed in coordinates ("e2e4", "e7e8q", "e2-e4") and in standard notation ("e4",
// "Nf3", "exd5", "O-O", "e8=Q", "Qh4#"; "0-0" too).
const coordinateMove = /^([a-h][1-8])-?x?([a-h][1-8])=?([qrbn]?)$/i;
const sanMove = /^([NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](=?[NBRQnbrq])?|[O0]-[O0](-[O0])?)[+#]?[!?]*$/;
// A pawn's move onto the last rank in standard notation ("e8", "e8q", "exd8=n"): the promotion
// letter in either case, a queen when none is given.
const pawnToLastRank = /^([a-h](?:x[a-h])?[18])=?([NBRQnbrq]?)([+#]?[!?]*)$/;
// The page's URL parameters the engine's worker takes as they are (the page's own is clock).
const engineParameters = ['fault', 'think', 'random', 'seed', 'line'];
const savedGameKey = 'tarnwick-page-game';

// The engine in its worker: commands go out one per message; ask() resolves with the reply
// lines up to the first that begins with the word it waits for. Replies come in order, so the
// waiting requests are kept in a queue.
class Engine {
  constructor(url) {
    this.waiting = [];
    this.onFailure = () => {};
    this.started = false;
    this.name = 'Tarnwick';
    this.worker = new Worker(url);
    this.worker.onmessage = (event) => this.receive(String(event.data));
    // A worker whose wasm cannot be loaded, or that refuses an option, says why in an info
    // string, then fails; one that crashes during a game fails with the runtime's words, less
    // the hint for those who build it.
    this.worker.onerror = (event) => {
      event.preventDefault();
      const why = this.started ? event.message.replace(/^Uncaught /, '').replace(/\.? *Build with .*$/, '') : this.lastNote;
      this.onFailure(why ?? event.message, this.started);
    };
    this.ready = this.ask(['uci'], 'uciok').then(() => {
      this.started = true;
    });
  }

  ask(lines, until) {
    return new Promise((resolve) => {
      this.waiting.push({ until, resolve, lines: [] });
      for (const line of lines) this.worker.postMessage(line);
    });
  }

  receive(line) {
    const first = this.waiting[0];
    if (line.startsWith('info string ')) this.lastNote = line.slice('info string '.length);
    if (line.startsWith('id name ')) this.name = line.slice('id name '.length);
    if (!first) return;
    first.lines.push(line);
    if (line === first.until || line.startsWith(first.until + ' ')) {
      this.waiting.shift();
      first.resolve(first.lines);
    }
  }

  // The reply for the game from `startFen` through `moves` (coordinate notation): its bestmove
  // line and its last info line (other than an info string), or null.
  async bestMove(startFen, moves) {
    const start = startFen === DEFAULT_POSITION ? 'startpos' : `fen ${startFen}`;
    const position = moves.length ? `position ${start} moves ${moves.join(' ')}` : `position ${start}`;
    const lines = await this.ask([position, 'go'], 'bestmove');
    const info = lines.filter((line) => line.startsWith('info ') && !line.startsWith('info string')).at(-1) ?? null;
    return { line: lines.at(-1), info };
  }

  // Whether the engine takes `fen`: { refused: its reason, or null; notes: what it said besides }.
  // A refused position line makes the engine's next go answer "bestmove (none)" with an info
  // string that gives the reason.
  async judgeFen(fen) {
    const lines = await this.ask([`position fen ${fen}`, 'go'], 'bestmove');
    const refusedPrefix = 'info string no move: the last position line was refused (';
    const refusal = lines.find((line) => line.startsWith(refusedPrefix));
    const notes = lines
      .filter((line) => line.startsWith('info string ') && line !== refusal)
      .map((line) => line.slice('info string '.length));
    return { refused: refusal ? refusal.slice(refusedPrefix.length, -1) : null, notes };
  }
}

// The worker's URL: the frozen clock, and the engine's parameters of the page's URL as written
// (raw, so that a '+' stays one).
function engineUrl() {
  const query = [];
  const clock = new URLSearchParams(location.search).get('clock');
  if (/^\d+$/.test(clock ?? '')) query.push(`frozen-clock=${clock}`);
  for (const pair of location.search.replace(/^\?/, '').split('&')) {
    if (engineParameters.includes(pair.split('=')[0])) query.push(pair);
  }
  return query.length ? `tarnwick-uci.js?${query.join('&')}` : 'tarnwick-uci.js';
}
const engine = new Engine(engineUrl());

const view = {
  board: document.getElementById('board'),
  status: document.getElementById('status'),
  message: document.getElementById('message'),
  info: document.getElementById('info'),
  side: document.getElementById('side'),
  newGame: document.getElementById('new-game'),
  takeBack: document.getElementById('take-back'),
  flip: document.getElementById('flip'),
  moveForm: document.getElementById('move-form'),
  moveInput: document.getElementById('move-input'),
  fenForm: document.getElementById('fen-form'),
  fenInput: document.getElementById('fen-input'),
  moves: document.getElementById('moves'),
  copyPgn: document.getElementById('copy-pgn'),
  downloadPgn: document.getElementById('download-pgn'),
};

const board = new Chessboard(view.board, {
  position: DEFAULT_POSITION,
  assetsUrl: 'vendor/cm-chessboard/assets/',
  style: { animationDuration: 150 },
  extensions: [{ class: Markers, props: { autoMarkers: MARKER_TYPE.frame } }, { class: PromotionDialog }],
});

// The game: where it started, what was played since. `human` is the side the person plays, or
// null while Tarnwick plays itself. `generation` changes with every new game, set-up and take
// back, so that a reply to a game that is gone is dropped. `shown` counts the board's updates, so
// that only the latest lets the person move. `infos` holds, for each ply the engine played, its
// info line. `engineFailed` is 'start' when the engine could not start, 'stopped' when it
// stopped during the game. `settingUp` is true while the engine is asked about a FEN: no move
// is taken then, as the game may be about to change; `moveHeldOff` says that one was typed.
const state = {
  startFen: DEFAULT_POSITION,
  game: new Chess(),
  human: 'w',
  infos: [],
  generation: 0,
  asking: null,
  engineFailed: null,
  settingUp: false,
  moveHeldOff: false,
  shown: 0,
};

const colorName = { w: 'White', b: 'Black' };

function uciMoves() {
  return state.game.history({ verbose: true }).map((move) => move.from + move.to + (move.promotion ?? ''));
}

// The move from `from` to `to` if it is legal now, else null. `piece` is the promotion piece; a
// promotion without one makes a queen. A king moved onto its own rook castles on that side.
function legalMove(from, to, piece = '') {
  const moves = state.game.moves({ verbose: true });
  const promotion = (move) => (move.promotion ? piece || 'q' : piece);
  const move = moves.find((m) => m.from === from && m.to === to && (m.promotion ?? '') === promotion(m));
  if (move) return { from, to, promotion: move.promotion };
  const king = state.game.get(from);
  const rook = state.game.get(to);
  if (king?.type === 'k' && rook?.type === 'r' && rook.color === king.color && from[1] === to[1] && !piece) {
    const castle = moves.find((m) => m.from === from && m.flags.includes(to[0] > from[0] ? 'k' : 'q'));
    if (castle) return { from, to: castle.to };
  }
  return null;
}

// Reads a typed move: { move } when it is legal now, else { problem } saying what is wrong.
function typedMove(text) {
  const coordinates = coordinateMove.exec(text);
  if (coordinates) {
    const [, from, to, piece] = coordinates;
    const move = legalMove(from.toLowerCase(), to.toLowerCase(), piece.toLowerCase());
    return move ? { move } : { problem: `Not a legal move now: ${text}` };
  }
  if (!sanMove.test(text)) {
    return { problem: `"${text}" is not a move: type it as e4, Nf3, exd5, O-O, e8=Q or e2e4` };
  }
  const promotion = pawnToLastRank.exec(text);
  const san = promotion ? `${promotion[1]}=${(promotion[2] || 'q').toUpperCase()}${promotion[3]}` : text.replace(/0/g, 'O');
  const probe = new Chess(state.game.fen());
  try {
    const move = probe.move(san, { strict: false });
    return { move: { from: move.from, to: move.to, promotion: move.promotion } };
  } catch {
    return { problem: `Not a legal move now: ${text}` };
  }
}

function result() {
  const game = state.game;
  if (game.isCheckmate()) {
    const winner = game.turn() === 'w' ? 'b' : 'w';
    return { score: winner === 'w' ? '1-0' : '0-1', text: `Checkmate: ${colorName[winner]} wins` };
  }
  if (game.isStalemate()) return { score: '1/2-1/2', text: 'Stalemate: a draw' };
  if (game.isInsufficientMaterial()) return { score: '1/2-1/2', text: 'Draw: neither side can mate' };
  if (game.isThreefoldRepetition()) return { score: '1/2-1/2', text: 'Draw: the position came three times' };
  if (game.isDrawByFiftyMoves()) return { score: '1/2-1/2', text: 'Draw: fifty moves without a capture or pawn move' };
  return null;
}

// What is wrong with `text` as a FEN, in the page's words, or null when the page can show it
// (whether the engine takes it is the engine's to say). Up to six fields, as chess.js reads
// them: the placement and the side to move, then castling, en passant and the two counters.
function fenProblem(text) {
  const example = '4k3/8/8/8/8/8/8/4K3 w - - 0 1';
  if (text === '') return `Type a FEN first, as ${example}`;
  const fields = text.split(/\s+/);
  if (fields.length > 6) return `A FEN has six fields separated by spaces; this one has ${fields.length}`;
  const ranks = fields[0].split('/');
  if (ranks.length !== 8) {
    return `The placement has ${ranks.length} rank${ranks.length === 1 ? '' : 's'}, not 8 (separated by "/"), as in ${example}`;
  }
  for (const [index, rank] of ranks.entries()) {
    let squares = 0;
    for (const letter of rank) {
      if (/[1-8]/.test(letter)) {
        squares += Number(letter);
      } else if (/[pnbrqk]/i.test(letter)) {
        squares += 1;
      } else {
        return `Rank ${8 - index} has "${letter}": a square is a piece letter (KQRBNP white, kqrbnp black) or a count of empty squares (1 to 8)`;
      }
    }
    if (squares !== 8) return `Rank ${8 - index} has ${squares} squares, not 8`;
  }
  const [, side, castling = '-', passant = '-', halfMoves = '0', moveNumber = '1'] = fields;
  if (side === undefined) return 'The side to move, w or b, is missing after the placement';
  if (!/^[wb]$/.test(side)) return `The side to move is w or b, not "${side}"`;
  if (!/^(-|K?Q?k?q?)$/.test(castling) || castling === '') {
    return `Castling is "-" or some of KQkq in that order, not "${castling}"`;
  }
  if (!/^(-|[a-h][36])$/.test(passant)) return `The en passant square is "-" or a square on rank 3 or 6, not "${passant}"`;
  if ((passant[1] === '6') !== (side === 'w') && passant !== '-') {
    return `The en passant square ${passant} does not fit ${colorName[side]} to move`;
  }
  if (!/^\d+$/.test(halfMoves)) return `The count of moves since a capture or pawn move is a number, not "${halfMoves}"`;
  if (!/^[1-9]\d*$/.test(moveNumber)) return `The move number is a number from 1, not "${moveNumber}"`;
  // The engine reads counters of up to nine digits.
  if (halfMoves.length > 9 || moveNumber.length > 9) return 'A move count has more than nine digits';
  for (const [letter, colour] of [['K', 'White'], ['k', 'Black']]) {
    const kings = fields[0].split(letter).length - 1;
    if (kings !== 1) return `${colour} has ${kings === 0 ? 'no king' : `${kings} kings`}; each side has one`;
  }
  if (/[pP]/.test(ranks[0] + ranks[7])) return 'A pawn stands on the first or the last rank';
  try {
    new Chess(text);
  } catch {
    return 'The page cannot set up that position';
  }
  return null;
}

// `fen` (which fenProblem passed) with the fields it leaves out given their defaults: no castling,
// no en passant, the counters 0 and 1. The engine is sent the whole record, as it takes it.
function completeFen(fen) {
  const defaults = ['-', '-', '0', '1'];
  const fields = fen.split(' ');
  return [...fields, ...defaults.slice(fields.length - 2)].join(' ');
}

// `fen` with only the castling rights its king and rook stand for (on their first squares), as
// the engine takes it, so that page and engine agree on the moves.
function withFittingCastling(fen) {
  const fields = fen.split(' ');
  if (!fields[2] || fields[2] === '-') return fen;
  const board = new Chess(fen);
  const home = { K: ['e1', 'h1', 'w'], Q: ['e1', 'a1', 'w'], k: ['e8', 'h8', 'b'], q: ['e8', 'a8', 'b'] };
  const stands = (square, type, color) => {
    const piece = board.get(square);
    return piece && piece.type === type && piece.color === color;
  };
  const kept = [...fields[2]].filter((right) => {
    const [king, rook, color] = home[right];
    return stands(king, 'k', color) && stands(rook, 'r', color);
  });
  fields[2] = kept.join('') || '-';
  return fields.join(' ');
}

// The move list: a row for each move number, its number and the two sides' moves, the newest
// row scrolled into view.
function showMoves() {
  const history = state.game.history();
  const firstIsBlack = new Chess(state.startFen).turn() === 'b';
  const startNumber = Number(state.startFen.split(/\s+/)[5] ?? 1) || 1;
  const plies = firstIsBlack ? ['…', ...history] : history;
  const rows = [];
  for (let i = 0; i < plies.length; i += 2) {
    const row = document.createElement('li');
    const number = document.createElement('span');
    number.className = 'number';
    number.textContent = `${startNumber + i / 2}.`;
    row.append(number);
    for (const ply of plies.slice(i, i + 2)) {
      const move = document.createElement('span');
      move.className = 'ply';
      move.textContent = ply;
      row.append(move);
    }
    rows.push(row);
  }
  view.moves.replaceChildren(...rows);
  view.moves.scrollTop = view.moves.scrollHeight;
  view.moves.dataset.uci = uciMoves().join(' ');
}

// The game's state: who is to move, or its result once it is over.
function showStatus() {
  const over = result();
  view.status.classList.toggle('over', Boolean(over));
  view.status.dataset.result = over ? over.score : '';
  if (state.engineFailed) {
    view.status.textContent = state.engineFailed === 'stopped' ? 'Tarnwick stopped' : 'Tarnwick could not start';
  } else if (over) {
    view.status.textContent = `${over.text} (${over.score})`;
  } else {
    const toMove = colorName[state.game.turn()];
    const who = state.human === state.game.turn() ? 'you' : 'Tarnwick';
    view.status.textContent = `${toMove} to move (${who})${state.game.inCheck() ? ': check' : ''}`;
  }
}

// The page's own word about the last thing the person did (a move refused, a FEN refused), beside
// the game's state, which stays.
function say(message = '') {
  view.message.textContent = message;
}

function markBoard() {
  board.removeMarkers();
  const last = state.game.history({ verbose: true }).at(-1);
  if (last) {
    board.addMarker(MARKER_TYPE.square, last.from);
    board.addMarker(MARKER_TYPE.square, last.to);
  }
  if (state.game.inCheck()) {
    const king = state.game.findPiece({ type: 'k', color: state.game.turn() })[0];
    if (king) board.addMarker(MARKER_TYPE.circleDanger, king);
  }
}

// Shows the game as it now stands and lets the side to move play: the person through the
// board, or the engine. The board takes the person's move only once it shows the position: a
// piece still sliding to its square is not yet there to be picked up (the board would warn "no
// piece on e1" and drop the move). The board's data-input attribute says whether it takes one.
async function update() {
  const shown = (state.shown += 1);
  const showing = board.setPosition(state.game.fen(), true);
  markBoard();
  showMoves();
  showStatus();
  view.info.textContent = state.infos.slice(0, state.game.history().length).findLast(Boolean) ?? '\u00a0';
  document.body.dataset.fen = state.game.fen();
  view.takeBack.disabled = state.human === null || state.game.history().length === 0;
  board.disableMoveInput();
  view.board.dataset.input = 'off';
  saveGame();
  if (result() || state.engineFailed || state.settingUp) return;
  if (state.human !== state.game.turn()) {
    engineMove();
    return;
  }
  await showing;
  if (shown !== state.shown) return; // a later update has the board now
  board.enableMoveInput(onBoardInput, state.human === 'w' ? COLOR.white : COLOR.black);
  view.board.dataset.input = 'on';
}

async function engineMove() {
  const asked = `${state.generation}/${state.game.history().length}`;
  if (state.asking === asked) return;
  state.asking = asked;
  await engine.ready;
  if (state.human === null) await new Promise((resume) => setTimeout(resume, selfPlayPause));
  if (state.asking !== asked) return;
  const { line, info } = await engine.bestMove(state.startFen, uciMoves());
  if (state.asking !== asked) return;
  state.asking = null;
  const reply = line.split(' ')[1];
  const move = coordinateMove.test(reply) ? typedMove(reply).move : null;
  if (!move) {
    say(reply === '(none)' ? 'Tarnwick has no move here' : `Tarnwick sent a move that is not legal: ${reply}`);
    document.body.dataset.engineFault = reply;
    return;
  }
  state.infos[state.game.history().length] = info;
  state.game.move(move);
  update();
}

function playHuman(move) {
  say();
  state.game.move(move);
  update();
}

function onBoardInput(event) {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted:
      return state.game.moves({ square: event.squareFrom }).length > 0;
    case INPUT_EVENT_TYPE.validateMoveInput: {
      // A move made by clicks is placed at once, not slid over the board: the board's animations
      // run one after another, and one for each move of both sides would leave the board behind
      // a person who plays quickly, ignoring the clicks that come while it catches up.
      event.animate = false;
      const candidates = state.game
        .moves({ square: event.squareFrom, verbose: true })
        .filter((move) => move.to === event.squareTo);
      if (candidates.length === 0) {
        const castle = legalMove(event.squareFrom, event.squareTo);
        if (!castle) return false;
        board.state.moveInputProcess.then(() => playHuman(castle));
        return true;
      }
      const { from, to } = candidates[0];
      if (candidates[0].promotion) {
        board.showPromotionDialog(to, state.human === 'w' ? COLOR.white : COLOR.black, (choice) => {
          if (choice && choice.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
            playHuman({ from, to, promotion: choice.piece.charAt(1) });
          } else {
            update(); // the pawn goes back
          }
        });
      } else {
        board.state.moveInputProcess.then(() => playHuman({ from, to }));
      }
      return true;
    }
    default:
      return true;
  }
}

// Whether the board still shows a move made on it (cm-chessboard's "moveDone" state, which may
// last a while behind other animations). A cancel then, or a mouse button released elsewhere on
// the page (on Take back, say), would make it drop the move's end square and warn "invalid
// square null" once the move is shown: such a release is kept from it. No piece is being dragged
// in that state.
function boardShowingMove() {
  return board.view.visualMoveInput?.moveInputState === 'moveDone';
}
for (const type of ['mouseup', 'touchend']) {
  window.addEventListener(
    type,
    (event) => {
      if (boardShowingMove() && !view.board.contains(event.target)) event.stopImmediatePropagation();
    },
    true,
  );
}

function newGame(fen = DEFAULT_POSITION) {
  state.generation += 1;
  state.asking = null;
  state.startFen = fen;
  state.game = new Chess(fen);
  state.infos = [];
  say();
  engine.worker.postMessage('ucinewgame');
  update();
}

function chooseSide() {
  const choice = view.side.value;
  state.human = choice === 'self' ? null : choice;
  state.generation += 1;
  state.asking = null;
  turnBoard(choice === 'b' ? COLOR.black : COLOR.white);
  update();
}

// Turns the board to `orientation` (white or black at the bottom), one turn at a time.
let turning = Promise.resolve();
function turnBoard(orientation) {
  turning = turning.then(async () => {
    const to = typeof orientation === 'function' ? orientation() : orientation;
    if (to !== board.getOrientation()) await board.setOrientation(to);
    view.board.dataset.orientation = board.getOrientation();
  });
}

// Takes back the person's last move and the engine's reply to it.
function takeBack() {
  if (state.human === null) return;
  const game = state.game;
  if (game.history().length === 0) return;
  state.generation += 1;
  state.asking = null;
  if (game.turn() === state.human) game.undo();
  if (game.history().length > 0) game.undo();
  state.infos.length = game.history().length;
  say();
  update();
}

// The game as PGN, as chess.js writes it: the seven tags (the result among them), the set-up
// FEN when the game did not start from the start position, the moves and the result.
function gamePgn() {
  const game = state.game;
  const today = new Date();
  const date = [today.getFullYear(), today.getMonth() + 1, today.getDate()].map((n) => String(n).padStart(2, '0'));
  const players = { w: 'You', b: 'You' };
  for (const side of ['w', 'b']) if (state.human !== side) players[side] = engine.name;
  game.setHeader('Event', 'Casual game');
  game.setHeader('Site', location.host || '?');
  game.setHeader('Date', date.join('.'));
  game.setHeader('Round', '-');
  game.setHeader('White', players.w);
  game.setHeader('Black', players.b);
  game.setHeader('Result', result()?.score ?? '*');
  return game.pgn() + '\n';
}

async function copyPgn() {
  const pgn = gamePgn();
  try {
    await navigator.clipboard.writeText(pgn);
    say('The game is on the clipboard as PGN');
  } catch (error) {
    say(`The clipboard refused the game (${error.message}): download it instead`);
  }
}

function downloadPgn() {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([gamePgn()], { type: 'application/x-chess-pgn' }));
  link.download = 'tarnwick-game.pgn';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The game as it stands, kept in the page's storage for a reload (where storage is refused, the
// game is just not kept).
function saveGame() {
  const saved = { startFen: state.startFen, moves: uciMoves(), human: state.human, infos: state.infos };
  try {
    localStorage.setItem(savedGameKey, JSON.stringify(saved));
  } catch {
    // no storage for this page
  }
}

// Takes up the game kept by the last visit, if there is one that can be played again.
function restoreGame() {
  let saved;
  try {
    saved = JSON.parse(localStorage.getItem(savedGameKey) ?? 'null');
  } catch {
    return;
  }
  if (!saved || typeof saved.startFen !== 'string' || !Array.isArray(saved.moves)) return;
  try {
    const game = new Chess(saved.startFen);
    for (const move of saved.moves) {
      game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    }
    state.startFen = saved.startFen;
    state.game = game;
  } catch {
    return; // a game this page cannot replay
  }
  state.human = ['w', 'b', null].includes(saved.human) ? saved.human : 'w';
  view.side.value = state.human ?? 'self';
  state.infos = Array.isArray(saved.infos) ? saved.infos.map((info) => (typeof info === 'string' ? info : null)) : [];
  if (saved.moves.length > 0 || saved.startFen !== DEFAULT_POSITION) {
    say('The game of your last visit goes on: New game starts afresh');
  }
}

// Sets up the FEN typed, once the page can show it and the engine takes it; otherwise says why
// and the game goes on.
async function setUp() {
  if (state.engineFailed) {
    say(`${state.engineFailed === 'stopped' ? 'Tarnwick stopped' : 'Tarnwick could not start'}: reload the page`);
    return;
  }
  if (state.settingUp) return;
  const typed = view.fenInput.value.trim().split(/\s+/).join(' ');
  const problem = fenProblem(typed);
  if (problem) {
    say(`That FEN is not a position: ${problem}`);
    return;
  }
  const fen = completeFen(typed);
  say('Asking Tarnwick about the position…');
  const generation = state.generation;
  // No move is taken until the engine has answered: one typed meanwhile would be played in the
  // game that the position is about to replace.
  state.settingUp = true;
  state.moveHeldOff = false;
  update();
  const judged = await engine.judgeFen(fen);
  state.settingUp = false;
  if (judged.refused !== null) {
    say(`Tarnwick refuses that position: ${judged.refused}. The game goes on.`);
    update();
    return;
  }
  if (state.generation !== generation) {
    say();
    update();
    return; // the person started another game meanwhile
  }
  newGame(withFittingCastling(fen));
  if (judged.notes.length) say(`Tarnwick: ${judged.notes.join('; ')}`);
  else if (state.moveHeldOff) say('The position is set up: play your move now');
}

engine.onFailure = (why, started) => {
  state.engineFailed = started ? 'stopped' : 'start';
  say(
    started
      ? `Tarnwick stopped during the game (${why}). Reload the page to go on with this game.`
      : `Tarnwick could not start: ${why}`,
  );
  document.body.dataset.engine = started ? 'stopped' : 'failed';
  update();
};
view.side.addEventListener('change', chooseSide);
view.newGame.addEventListener('click', () => newGame());
view.takeBack.addEventListener('click', takeBack);
view.flip.addEventListener('click', () =>
  turnBoard(() => (board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white)),
);
view.copyPgn.addEventListener('click', copyPgn);
view.downloadPgn.addEventListener('click', downloadPgn);
view.moveForm.addEventListener('submit', (event) => {
  event.preventDefault();
  const text = view.moveInput.value.trim();
  const over = result();
  if (text === '') {
    say('Type a move first: e4, Nf3, O-O or e2e4');
  } else if (over) {
    say(`The game is over (${over.score}): start a new game to play on`);
  } else if (state.human === null) {
    say('Tarnwick is playing itself: choose a side to play a move');
  } else if (state.settingUp) {
    say('Tarnwick is looking at the position you set up: play once it is shown');
    state.moveHeldOff = true;
  } else if (state.human !== state.game.turn()) {
    say("It is Tarnwick's move: wait for it");
  } else {
    const typed = typedMove(text);
    if (typed.problem) {
      say(typed.problem);
      return;
    }
    view.moveInput.value = '';
    if (!boardShowingMove()) board.cancelMoveInput(); // a piece picked up on the board is put back
    playHuman(typed.move);
  }
});
view.fenForm.addEventListener('submit', (event) => {
  event.preventDefault();
  setUp();
});

engine.ready.then(() => {
  document.body.dataset.engine = 'ready';
  showStatus();
});
restoreGame();
turnBoard(state.human === 'b' ? COLOR.black : COLOR.white);
update();
