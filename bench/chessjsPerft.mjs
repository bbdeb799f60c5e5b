// The peer of the engine's perft benchmark: chess.js's own perft (it plays every move down to
// the leaves and takes it back), on the positions and depths of engine_bench's perft, so that
// bench/run.sh can divide the engine's nodes per second by these. run.sh starts it once per round
// of its perft pairs, between the engines' runs on the same CPU.
// Each figure is the median of the timed runs after one untimed run that lets the JIT compile
// the hot paths; a wrong count exits with status 1.
//
// Usage: node chessjsPerft.mjs [runs [position ...]]   (default 3 runs, all positions)
// Prints per position: chessjs NAME depth D nodes N seconds S nodes_per_s R
import { Chess } from 'chess.js';

const positions = [
  { name: 'start', fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', depth: 4, nodes: 197281 },
  {
    name: 'kiwipete',
    fen: 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1',
    depth: 3,
    nodes: 97862,
  },
];
const runs = Number(process.argv[2] ?? 3);
const names = process.argv.slice(3);
if (!(Number.isInteger(runs) && runs >= 1) || names.some((name) => !positions.some((p) => p.name === name))) {
  console.error(`usage: node chessjsPerft.mjs [runs [position ...]]   (positions: ${positions.map((p) => p.name).join(' ')})`);
  process.exit(2);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

let wrong = false;
for (const { name, fen, depth, nodes } of positions.filter((p) => names.length === 0 || names.includes(p.name))) {
  const chess = new Chess(fen);
  const seconds = [];
  for (let run = 0; run <= runs; run++) {
    const start = process.hrtime.bigint();
    const counted = chess.perft(depth);
    const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    if (counted !== nodes) {
      console.error(`chessjs ${name} depth ${depth}: ${counted} nodes, expected ${nodes}`);
      wrong = true;
      break;
    }
    if (run > 0) seconds.push(elapsed);
  }
  if (seconds.length === runs) {
    const s = median(seconds);
    console.log(`chessjs ${name} depth ${depth} nodes ${nodes} seconds ${s.toFixed(4)} nodes_per_s ${Math.round(nodes / s)}`);
  }
}
process.exit(wrong ? 1 : 0);
