// The page: a game kept by chess.js, shown on cm-chessboard, played against Tarnwick's UCI
// program in a Web Worker. The engine is told the whole game before each of its moves, as a UCI
// GUI tells it. ?clock=SECONDS runs the engine with its clock frozen at SECONDS, so that the
// same moves get the same answers.
import { Chess, DEFAULT_POSITION } from './vendor/chess.js/chess.js';
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import {
  PromotionDialog,
  PROMOTION_DIALOG_RESULT_TYPE,
} from './vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';

const selfPlayPause = 350; // ms between the moves of a game Tarnwick plays against itself
const coordinateMove = /^([a-h][1-8])([a-h][1-8])([qrbn]?)$/;

// The engine in its worker: commands go out one per message; ask() resolves with the first
// reply line that begins with the word it waits for. Replies come in order, so the waiting
// requests are kept in a queue.
class Engine {
  constructor(url) {
    this.waiting = [];
    this.onInfo = () => {};
    this.worker = new Worker(url);
    this.worker.onmessage = (event) => this.receive(String(event.data));
    this.ready = this.ask(['uci'], 'uciok');
  }

  ask(lines, until) {
    return new Promise((resolve) => {
      this.waiting.push({ until, resolve });
      for (const line of lines) this.worker.postMessage(line);
    });
  }

  receive(line) {
    if (line.startsWith('info') && !line.startsWith('info string')) this.onInfo(line);
    const first = this.waiting[0];
    if (first && (line === first.until || line.startsWith(first.until + ' '))) {
      this.waiting.shift();
      first.resolve(line);
    }
  }

  // The bestmove line for the game from `startFen` through `moves` (coordinate notation).
  bestMove(startFen, moves) {
    const start = startFen === DEFAULT_POSITION ? 'startpos' : `fen ${startFen}`;
    const position = moves.length ? `position ${start} moves ${moves.join(' ')}` : `position ${start}`;
    return this.ask([position, 'go'], 'bestmove');
  }
}

const clock = new URLSearchParams(location.search).get('clock');
const engineUrl = /^\d+$/.test(clock ?? '') ? `tarnwick-uci.js?frozen-clock=${clock}` : 'tarnwick-uci.js';
const engine = new Engine(engineUrl);

const view = {
  board: document.getElementById('board'),
  status: document.getElementById('status'),
  info: document.getElementById('info'),
  side: document.getElementById('side'),
  newGame: document.getElementById('new-game'),
  takeBack: document.getElementById('take-back'),
  moveForm: document.getElementById('move-form'),
  moveInput: document.getElementById('move-input'),
  fenForm: document.getElementById('fen-form'),
  fenInput: document.getElementById('fen-input'),
  moves: document.getElementById('moves'),
};

const board = new Chessboard(view.board, {
  position: DEFAULT_POSITION,
  assetsUrl: 'vendor/cm-chessboard/assets/',
  style: { animationDuration: 150 },
  extensions: [{ class: Markers, props: { autoMarkers: MARKER_TYPE.frame } }, { class: PromotionDialog }],
});

// The game: where it started, what was played since. `human` is the side the person plays, or
// null while Tarnwick plays itself. `generation` changes with every new game, set-up and take
// back, so that a reply to a game that is gone is dropped.
const state = { startFen: DEFAULT_POSITION, game: new Chess(), human: 'w', generation: 0, asking: null };

const colorName = { w: 'White', b: 'Black' };

function uciMoves() {
  return state.game.history({ verbose: true }).map((move) => move.from + move.to + (move.promotion ?? ''));
}

// The move of `text` (coordinate notation) if it is legal now, else null.
function legalMove(text) {
  const match = coordinateMove.exec(text.toLowerCase());
  if (!match) return null;
  const [, from, to, piece] = match;
  // A promotion typed without its piece makes a queen.
  const promotion = (move) => (move.promotion ? piece || 'q' : piece);
  const move = state.game
    .moves({ verbose: true })
    .find((m) => m.from === from && m.to === to && (m.promotion ?? '') === promotion(m));
  return move ? { from, to, promotion: move.promotion } : null;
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

function showMoves() {
  const history = state.game.history();
  const firstIsBlack = new Chess(state.startFen).turn() === 'b';
  const startNumber = Number(state.startFen.split(' ')[5] ?? 1) || 1;
  view.moves.replaceChildren();
  view.moves.start = startNumber;
  const plies = firstIsBlack ? ['…', ...history] : history;
  for (let i = 0; i < plies.length; i += 2) {
    const item = document.createElement('li');
    item.textContent = plies.slice(i, i + 2).join(' ');
    view.moves.append(item);
  }
  view.moves.scrollTop = view.moves.scrollHeight;
  view.moves.dataset.uci = uciMoves().join(' ');
}

function showStatus(message) {
  const over = result();
  view.status.classList.toggle('over', Boolean(over));
  view.status.dataset.result = over ? over.score : '';
  if (message) {
    view.status.textContent = message;
  } else if (over) {
    view.status.textContent = `${over.text} (${over.score})`;
  } else {
    const toMove = colorName[state.game.turn()];
    const who = state.human === state.game.turn() ? 'you' : 'Tarnwick';
    view.status.textContent = `${toMove} to move (${who})${state.game.inCheck() ? ': check' : ''}`;
  }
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
// board, or the engine.
function update() {
  board.setPosition(state.game.fen(), true);
  markBoard();
  showMoves();
  showStatus();
  document.body.dataset.fen = state.game.fen();
  view.takeBack.disabled = state.human === null || state.game.history().length === 0;
  board.disableMoveInput();
  if (result()) return;
  if (state.human === state.game.turn()) {
    board.enableMoveInput(onBoardInput, state.human === 'w' ? COLOR.white : COLOR.black);
  } else {
    engineMove();
  }
}

async function engineMove() {
  const asked = `${state.generation}/${state.game.history().length}`;
  if (state.asking === asked) return;
  state.asking = asked;
  await engine.ready;
  if (state.human === null) await new Promise((resume) => setTimeout(resume, selfPlayPause));
  if (state.asking !== asked) return;
  const line = await engine.bestMove(state.startFen, uciMoves());
  if (state.asking !== asked) return;
  state.asking = null;
  const reply = line.split(' ')[1];
  const move = legalMove(reply);
  if (!move) {
    showStatus(reply === '(none)' ? 'Tarnwick has no move here' : `Tarnwick sent a move that is not legal: ${reply}`);
    document.body.dataset.engineFault = reply;
    return;
  }
  state.game.move(move);
  update();
}

function playHuman(move) {
  state.game.move(move);
  update();
}

function onBoardInput(event) {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted:
      return state.game.moves({ square: event.squareFrom }).length > 0;
    case INPUT_EVENT_TYPE.validateMoveInput: {
      const candidates = state.game
        .moves({ square: event.squareFrom, verbose: true })
        .filter((move) => move.to === event.squareTo);
      if (candidates.length === 0) return false;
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

function newGame(fen = DEFAULT_POSITION) {
  state.generation += 1;
  state.asking = null;
  state.startFen = fen;
  state.game = new Chess(fen);
  view.info.textContent = '\u00a0';
  engine.worker.postMessage('ucinewgame');
  update();
}

function chooseSide() {
  const choice = view.side.value;
  state.human = choice === 'self' ? null : choice;
  state.generation += 1;
  state.asking = null;
  board.setOrientation(choice === 'b' ? COLOR.black : COLOR.white);
  update();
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
  update();
}

engine.onInfo = (line) => {
  view.info.textContent = line;
};
view.side.addEventListener('change', chooseSide);
view.newGame.addEventListener('click', () => newGame());
view.takeBack.addEventListener('click', takeBack);
view.moveForm.addEventListener('submit', (event) => {
  event.preventDefault();
  const text = view.moveInput.value.trim();
  const move = state.human === state.game.turn() && !result() ? legalMove(text) : null;
  if (!move) {
    showStatus(`Not a legal move now: ${text || '(nothing)'}`);
    return;
  }
  view.moveInput.value = '';
  board.cancelMoveInput();
  playHuman(move);
});
view.fenForm.addEventListener('submit', (event) => {
  event.preventDefault();
  const fen = view.fenInput.value.trim();
  try {
    new Chess(fen);
  } catch (error) {
    showStatus(`That FEN is not a position: ${error.message}`);
    return;
  }
  newGame(fen);
});

engine.ready.then(() => {
  document.body.dataset.engine = 'ready';
  showStatus();
});
update();
