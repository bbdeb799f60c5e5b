#!/usr/bin/env python3
"""Writes tests/data/chess960_perft.txt, the reference perft counts of the Chess960 tests.

Run once, by hand (the suite reads the file and does not need this script or its program):
    apt-get install -y stockfish && tools/chess960-perft-reference.py > tests/data/chess960_perft.txt
Each count is Debian's stockfish answering, in one process:
    setoption name UCI_Chess960 value true
    position fen FEN
    go perft N
"""
import subprocess
import sys

STOCKFISH = "/usr/games/stockfish"
# Every start position to depth 3; these 50, spread over the numbering, to depth 4 as well.
DEEP_STARTS = list(range(0, 960, 20)) + [518, 959]
DEEP_STARTS = sorted(set(DEEP_STARTS))[:50]

# Positions that castle in the hard ways, each to depth 4.
HARD = [
    ("KingB1RookA1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1"),
    ("KingAndRookSideBySide", "2rkr3/pppppppp/8/8/8/8/PPPPPPPP/2RKR3 w CEce - 0 1"),
    ("KingAlreadyOnG1", "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1"),
    ("RookOnTheKingsTarget", "2r1k1r1/pppppppp/8/8/8/8/PPPPPPPP/2R1K1R1 w GCgc - 0 1"),
    ("ThroughAnAttackedSquare", "r5k1/8/8/8/4r3/8/8/1K5R w Ha - 0 1"),
    ("IntoCheck", "r3k3/b7/8/8/8/8/8/R3K2R w HAa - 0 1"),
    ("OutOfCheck", "r3k2r/8/8/8/8/3n4/8/R1K4R w HAha - 0 1"),
    ("BlockedPath", "rnk1r3/pppppppp/8/8/8/8/PPPPPPPP/RNK1R3 w AEae - 0 1"),
    ("RightsLostByACapture", "1r2k2r/8/8/8/8/8/6b1/1R2K2R w HBhb - 0 1"),
    ("RookShieldsTheBackRank", "1r2k3/8/8/8/8/8/8/qR1K4 w Bb - 0 1"),
    ("CastlingGivesCheck", "5k2/8/8/8/8/8/8/1R2K1R1 w GB - 0 1"),
    ("BothSidesInTheMiddlegame", "1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9"),
]


def start_position(number):
    """The back rank of start position `number` (0..959) by the standard numbering."""
    rank = [None] * 8
    number, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    number, dark = divmod(number, 4)
    rank[2 * dark] = "B"
    number, queen = divmod(number, 6)
    empty = [x for x in range(8) if rank[x] is None]
    rank[empty[queen]] = "Q"
    knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][number]
    empty = [x for x in range(8) if rank[x] is None]
    for k in knights:
        rank[empty[k]] = "N"
    empty = [x for x in range(8) if rank[x] is None]
    for x, piece in zip(empty, "RKR"):
        rank[x] = piece
    return "".join(rank)


def start_fen(number):
    rank = start_position(number)
    rooks = [x for x in range(8) if rank[x] == "R"]
    castling = "".join("ABCDEFGH"[x] for x in reversed(rooks))
    return f"{rank.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{rank} w {castling}{castling.lower()} - 0 1"


def counts(jobs):
    """jobs: (fen, depth) pairs; returns the node count of each, from one stockfish process."""
    script = ["uci", "setoption name UCI_Chess960 value true", "isready"]
    for fen, depth in jobs:
        script += [f"position fen {fen}", f"go perft {depth}"]
    script.append("quit")
    out = subprocess.run([STOCKFISH], input="\n".join(script) + "\n", capture_output=True, text=True, check=True).stdout
    nodes = [int(line.split(":")[1]) for line in out.splitlines() if line.startswith("Nodes searched:")]
    assert len(nodes) == len(jobs), (len(nodes), len(jobs))
    return nodes


def main():
    rows = [(f"start{n}", start_fen(n), 4 if n in DEEP_STARTS else 3) for n in range(960)]
    rows += [(name, fen, 4) for name, fen in HARD]
    jobs = [(fen, depth) for _, fen, deepest in rows for depth in range(1, deepest + 1)]
    nodes = iter(counts(jobs))
    version = subprocess.run([STOCKFISH], input="uci\nquit\n", capture_output=True, text=True).stdout.splitlines()[0]
    print("# Chess960 perft counts (depth 1, 2, ...), made once by tools/chess960-perft-reference.py with")
    print(f"# Debian's stockfish package ({version.split(' by ')[0].strip()}) in one process:")
    print("#   setoption name UCI_Chess960 value true / position fen FEN / go perft N")
    print("# Start positions are named by the standard numbering (start518 is the standard one).")
    print("# name | fen | counts")
    for name, fen, deepest in rows:
        print(f"{name} | {fen} | {' '.join(str(next(nodes)) for _ in range(deepest))}")


if __name__ == "__main__":
    sys.exit(main())
