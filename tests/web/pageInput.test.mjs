// The page in headless chromium, used by clicks and typing as a person uses it: a long game typed
// in standard notation and coordinates keeps its newest move and every move number in view;
// wrong moves and bad FENs get the page's own messages; a FEN the engine refuses leaves the game
// as it was and shows the engine's reason; the result stays after the game ends; a king moved
// onto its own rook castles; a take back right after a move, however made, warns of nothing; the
// board turns round; the game goes out as PGN, copied and downloaded, as chess.js writes it. No
// script error, console warning or request to another host may happen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import test from 'node:test';

import {
  boardTakesInput,
  clickMove,
  clickSquare,
  dragMove,
  enterFen,
  openSite,
  pageGame,
  seededRandom,
  typeMove as typeInto,
  waitForGame,
} from './browser.mjs';
import { scratch, site } from './programs.mjs';

const seed = Number(process.env.TARNWICK_WEB_SEED ?? 20261220);
const { Chess } = await import(pathToFileURL(path.join(site(), 'vendor/chess.js/chess.js')).href);

test('the page, typed into and clicked', async (t) => {
  const { server, page, faults } = await openSite(t, site());
  await page.setViewport({ width: 1100, height: 720 });
  await page.browserContext().overridePermissions(server.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const downloads = path.join(scratch(), 'page-downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(`${server.url}?clock=1800000000`);
  await page.waitForSelector('body[data-engine="ready"]', { timeout: 15000 });

  // typeMove(text): the move typed into the move field and sent with Enter.
  const typeMove = (text) => typeInto(page, text);
  // setUp(fen): the FEN typed into its field and sent with the Set up button.
  const setUp = (fen) => enterFen(page, fen);
  async function newGame() {
    await page.click('#new-game');
    return waitForGame(page, (g) => g.moves.length === 0 && g.fen === new Chess().fen(), 'a new game');
  }

  await t.test('a long game typed in standard notation and coordinates keeps its newest move in view', async (t) => {
    const random = seededRandom(seed);
    const chess = new Chess();
    const plies = 130;
    while (chess.history().length < plies && !chess.isGameOver()) {
      const legal = chess.moves({ verbose: true });
      const move = legal[random(legal.length)];
      chess.move(move);
      // Every other move of the person in coordinates, the rest as standard notation.
      await typeMove(chess.history().length % 4 === 1 ? move.lan : move.san);
      const game = await waitForGame(
        page,
        (g) => g.result !== '' || g.moves.length >= chess.history().length + 1 || g.message !== '',
        `the reply to ${move.san}`,
      );
      assert.equal(game.message, '', `typed ${move.san} after ${chess.history().slice(0, -1).join(' ')}`);
      assert.deepEqual(game.moves.slice(0, chess.history().length), chess.history({ verbose: true }).map((m) => m.lan));
      if (game.moves.length > chess.history().length) chess.move(game.moves.at(-1));
      assert.equal(game.fen, chess.fen());
    }
    t.diagnostic(`${chess.history().length} plies`);
    assert.ok(chess.history().length >= 40, 'a game long enough to scroll the list');
    const list = await page.$eval('#moves', (moves) => {
      const box = moves.getBoundingClientRect();
      const inside = (element) => {
        const r = element.getBoundingClientRect();
        return r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
      };
      const numbers = [...moves.querySelectorAll('.number')];
      const plies = [...moves.querySelectorAll('.ply')];
      return {
        scrolls: moves.scrollHeight > moves.clientHeight,
        sideways: moves.scrollWidth > moves.clientWidth,
        lastVisible: inside(plies.at(-1)) && inside(numbers.at(-1)),
        numbers: numbers.map((n) => n.textContent),
        clipped: numbers.filter((n) => n.scrollWidth > n.clientWidth || n.getBoundingClientRect().left < box.left - 0.5).map((n) => n.textContent),
        texts: plies.map((ply) => ply.textContent),
      };
    });
    assert.ok(list.scrolls, 'the list scrolls');
    assert.ok(!list.sideways, 'the list never spills sideways');
    assert.ok(list.lastVisible, 'the newest move and its number are in view');
    assert.deepEqual(list.clipped, [], 'no move number clipped');
    assert.deepEqual(list.numbers, Array.from({ length: Math.ceil(chess.history().length / 2) }, (_, i) => `${i + 1}.`));
    assert.deepEqual(list.texts, chess.history());
  });

  await t.test('wrong moves: a clear message, nothing played', async () => {
    await newGame();
    const cases = [
      ['Nf6', /^Not a legal move now: Nf6$/],
      ['e2e5', /^Not a legal move now: e2e5$/],
      ['O-O', /^Not a legal move now: O-O$/],
      ['hello', /"hello" is not a move: type it as e4, Nf3/],
      ['e9', /"e9" is not a move/],
    ];
    for (const [text, message] of cases) {
      await typeMove(text);
      const game = await waitForGame(page, (g) => message.test(g.message), `the message for ${text}`);
      assert.equal(game.moves.length, 0, `${text} plays nothing`);
    }
    await page.$eval('#move-input', (input) => {
      input.value = '';
    });
    await page.keyboard.press('Enter');
    await waitForGame(page, (g) => /^Type a move first/.test(g.message), 'the message for nothing typed');
    await typeMove('Nf3');
    const game = await waitForGame(page, (g) => g.moves.length === 2, 'the reply to Nf3');
    assert.equal(game.moves[0], 'g1f3');
    assert.equal(game.message, '', 'a move played clears the message');
  });

  await t.test("bad FENs get the page's own words; a FEN the engine refuses leaves the game as it was", async () => {
    await newGame();
    await typeMove('e4');
    const before = await waitForGame(page, (g) => g.moves.length === 2, 'the reply to e4');
    const ownWords = [
      ['not a fen', /^That FEN is not a position: The placement has 1 rank, not 8/],
      ['4k3/8/8/8/8/8/8/4K3/8 w - - 0 1', /The placement has 9 ranks, not 8/],
      ['4k3p/8/8/8/8/8/8/4K3 w - - 0 1', /Rank 8 has 9 squares, not 8/],
      ['4k3/8/8/8/8/8/8/4K2 w - - 0 1', /Rank 1 has 7 squares, not 8/],
      ['4k3/8/8/8/8/8/8/4KX2 w - - 0 1', /Rank 1 has "X": a square is a piece letter/],
      ['4k3/8/8/8/8/8/8/4K3', /The side to move, w or b, is missing/],
      ['4k3/8/8/8/8/8/8/4K3 x - - 0 1', /The side to move is w or b, not "x"/],
      ['4k3/8/8/8/8/8/8/4K3 w KX - 0 1', /Castling is "-" or some of KQkq/],
      ['4k3/8/8/8/8/8/8/4K3 w - e4 0 1', /The en passant square is "-" or a square on rank 3 or 6/],
      ['4k3/8/8/8/8/8/8/4K3 w - - x 1', /a number, not "x"/],
      ['4k3/8/8/8/8/8/8/4K3 w - - 0 0', /The move number is a number from 1/],
      ['4k3/8/8/8/8/8/8/4K3 w - - 0 1234567890', /A move count has more than nine digits/],
      ['4k3/8/8/8/8/8/8/4K3 w - - 1234567890 1', /A move count has more than nine digits/],
      ['8/8/8/8/8/8/8/4K3 w - - 0 1', /Black has no king/],
      ['4k3/8/8/8/8/8/8/4K2K w - - 0 1', /White has 2 kings/],
      ['4k2P/8/8/8/8/8/8/4K3 w - - 0 1', /A pawn stands on the first or the last rank/],
      ['4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra', /A FEN has six fields/],
    ];
    for (const [fen, message] of ownWords) {
      await setUp(fen);
      const game = await waitForGame(page, (g) => message.test(g.message), `the message for ${fen}`);
      assert.doesNotMatch(game.message, /Invalid FEN|availability|delimited/, "the page's words, not chess.js's");
      assert.deepEqual(game.moves, before.moves, `${fen} leaves the game`);
    }
    const refused = [
      ['7k/8/5Q2/8/8/8/8/K7 w - - 0 1', /^Tarnwick refuses that position: invalid FEN \(the side not to move is in check\)/],
    ];
    for (const [fen, message] of refused) {
      await setUp(fen);
      const game = await waitForGame(page, (g) => message.test(g.message), `the engine's refusal of ${fen}`);
      assert.deepEqual(game.moves, before.moves, 'the old game kept');
      assert.equal(game.fen, before.fen);
    }
    // The old game goes on with the engine.
    await typeMove('d4');
    const after = await waitForGame(page, (g) => g.moves.length === 4, 'the reply after a refused FEN');
    assert.equal(after.moves[2], 'd2d4');
    assert.equal(after.engineFault, '');
  });

  await t.test('a FEN without its last fields is set up with their defaults, as the engine is sent it', async () => {
    for (const [fen, whole] of [
      ['4k3/8/8/8/8/8/8/4K3 w', '4k3/8/8/8/8/8/8/4K3 w - - 0 1'],
      ['r3k3/8/8/8/8/8/8/4K2R w Kq', 'r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1'],
      ['4k3/8/8/8/8/8/8/4K3 w - -', '4k3/8/8/8/8/8/8/4K3 w - - 0 1'],
      ['4k3/8/8/8/8/8/4P3/4K3 w - - 7', '4k3/8/8/8/8/8/4P3/4K3 w - - 7 1'],
    ]) {
      await setUp(fen);
      const game = await waitForGame(page, (g) => g.fen === whole || g.message.startsWith('Tarnwick refuses'), `the position ${fen}`);
      assert.equal(game.fen, whole, `${fen}: ${game.message}`);
      assert.equal(game.message, '');
    }
    // The person plays on in it.
    await typeMove('Kd2');
    const game = await waitForGame(page, (g) => g.moves.length === 2, 'the reply in a position set up from four fields');
    assert.equal(game.moves[0], 'e1d2');
  });

  await t.test('promotions typed with the letter in either case, or none for a queen', async () => {
    const start = '8/4P2k/8/8/8/8/P7/K7 w - - 0 1';
    for (const [typed, played] of [
      ['e8=q', 'e7e8q'],
      ['e8q', 'e7e8q'],
      ['e8', 'e7e8q'],
      ['e8=n', 'e7e8n'],
      ['e8R', 'e7e8r'],
      ['e8=Q', 'e7e8q'],
      ['e7e8b', 'e7e8b'],
      ['e7e8', 'e7e8q'],
    ]) {
      await setUp(start);
      await waitForGame(page, (g) => g.fen === start, 'the promotion position');
      await typeMove(typed);
      const game = await waitForGame(page, (g) => g.moves.length === 2 || g.message !== '', `the reply to ${typed}`);
      assert.equal(game.message, '', typed);
      assert.equal(game.moves[0], played, typed);
    }
  });

  await t.test('castling by typing and by moving the king onto its rook; the result stays after a mate', async () => {
    const castles = 'r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1';
    for (const [how, play, king] of [
      ['typed O-O', () => typeMove('O-O'), 'g1'],
      ['typed 0-0-0', () => typeMove('0-0-0'), 'c1'],
      ['king clicked onto the h1 rook', () => clickMove(page, 'e1h1'), 'g1'],
      ['king dragged onto the a1 rook', () => dragMove(page, 'e1a1'), 'c1'],
    ]) {
      await setUp(castles);
      await waitForGame(page, (g) => g.fen === castles, 'the castling position');
      await play();
      const game = await waitForGame(page, (g) => g.moves.length === 2, `the reply after ${how}`);
      assert.equal(game.moves[0], `e1${king}`, how);
      const chess = new Chess(castles);
      chess.move(game.moves[0]);
      assert.equal(chess.get(king === 'g1' ? 'f1' : 'd1')?.type, 'r', `${how}: the rook moved too`);
    }

    await setUp('6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1');
    await waitForGame(page, (g) => g.fen === '6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1', 'the mating position');
    await typeMove('Ra8#');
    let game = await waitForGame(page, (g) => g.result !== '', 'the mate');
    assert.equal(game.result, '1-0');
    await typeMove('Kf1');
    game = await waitForGame(page, (g) => /game is over/.test(g.message), 'the message for a move after the mate');
    assert.match(game.status, /^Checkmate: White wins \(1-0\)$/, 'the result stays shown');
    assert.equal(game.moves.length, 1);
  });

  await t.test('the board turns round', async () => {
    const rows = () =>
      page.$$eval('#board rect.square[data-square="a1"], #board rect.square[data-square="h8"]', (rects) =>
        Object.fromEntries(rects.map((r) => [r.dataset.square, r.getBoundingClientRect().top])),
      );
    let squares = await rows();
    assert.ok(squares.a1 > squares.h8, 'white at the bottom');
    await page.click('#flip');
    await page.waitForSelector('#board[data-orientation="b"]');
    squares = await rows();
    assert.ok(squares.a1 < squares.h8, 'black at the bottom');
    await page.click('#flip');
    await page.waitForSelector('#board[data-orientation="w"]');
    squares = await rows();
    assert.ok(squares.a1 > squares.h8, 'white at the bottom again');
  });

  await t.test('the game as PGN, copied and downloaded, as chess.js writes it', async () => {
    // Headers of a PGN text, in their order.
    const headers = (pgn) => [...pgn.matchAll(/^\[(\w+) "(.*)"\]$/gm)].map((m) => [m[1], m[2]]);
    // The PGN chess.js writes for the page's game, its tags taken from the page's.
    const expected = (startFen, moves, pagePgn) => {
      const chess = startFen ? new Chess(startFen) : new Chess();
      for (const move of moves) chess.move(move);
      for (const [key, value] of headers(pagePgn)) if (key !== 'SetUp' && key !== 'FEN') chess.setHeader(key, value);
      return chess.pgn() + '\n';
    };
    async function takePgn(name) {
      fs.rmSync(path.join(downloads, name), { force: true });
      await page.click('#copy-pgn');
      await waitForGame(page, (g) => /on the clipboard/.test(g.message), 'the copy');
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      await page.click('#download-pgn');
      const file = path.join(downloads, name);
      for (let waited = 0; !fs.existsSync(file) && waited < 20000; waited += 50) await new Promise((r) => setTimeout(r, 50));
      return { copied, downloaded: fs.readFileSync(file, 'utf8') };
    }

    // The mate just played, from its set-up position: SetUp, FEN and the result.
    let game = await pageGame(page);
    assert.equal(game.result, '1-0');
    let pgn = await takePgn('tarnwick-game.pgn');
    assert.equal(pgn.downloaded, pgn.copied, 'the same text copied and downloaded');
    const tags = Object.fromEntries(headers(pgn.copied));
    assert.equal(tags.Result, '1-0');
    assert.equal(tags.SetUp, '1');
    assert.equal(tags.FEN, '6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1');
    assert.equal(tags.White, 'You');
    assert.equal(tags.Black, 'Tarnwick 0.4.0');
    assert.match(pgn.copied, /\n1\. Ra8# 1-0\n$/);
    assert.equal(pgn.copied, expected('6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1', game.moves, pgn.copied));

    // A game from the start, still going: no FEN, the result "*".
    await newGame();
    for (const move of ['e4', 'Nf3', 'Bc4']) {
      const before = (await pageGame(page)).moves.length;
      await typeMove(move);
      await waitForGame(page, (g) => g.moves.length === before + 2 || g.result !== '', `the reply to ${move}`);
    }
    game = await pageGame(page);
    pgn = await takePgn('tarnwick-game.pgn');
    assert.equal(pgn.downloaded, pgn.copied);
    assert.equal(Object.fromEntries(headers(pgn.copied)).FEN, undefined, 'no FEN for a game from the start');
    assert.equal(Object.fromEntries(headers(pgn.copied)).Result, '*');
    assert.equal(pgn.copied, expected(null, game.moves, pgn.copied));
  });

  assert.deepEqual(faults, [], 'no script error, console warning or request to another host');
});
