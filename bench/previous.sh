#!/usr/bin/env bash
# bench/previous.sh OUT_DIR: builds the previous release's engine into OUT_DIR (Release), so that
# bench/run.sh can time it beside the current one in the same run: a slower figure that both show
# is the machine, one that only the current engine shows is a regression.
#
# The previous release is a fixed commit of this repository's history (PREVIOUS_RELEASE below).
# Its src/ is taken from git and built with the current bench/ sources, so that both engines are
# measured by the same benchmark code; the benchmarks use only the engine's public operations.
# Without the history (a shallow clone, an unpacked archive) it says so and exits 0 leaving
# OUT_DIR without programs: bench/run.sh then prints the current engine alone.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: bench/previous.sh OUT_DIR" >&2; exit 2; }
PREVIOUS_RELEASE=a43d45a  # 0.3.0 as it was last shipped, before 0.4.0
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)

if ! git -C "$repo" rev-parse --quiet --verify "$PREVIOUS_RELEASE^{commit}" >/dev/null 2>&1; then
  echo "bench: the previous release (commit $PREVIOUS_RELEASE) is not in this clone's history;" \
    "the table shows the current engine only (a full clone has it: git fetch --unshallow)" >&2
  rm -f "$out/tarnwick" "$out/tarnwick-uci"
  exit 0
fi

# Unpacked anew only when the commit changes, so that the build is incremental from run to run.
tree=$out/tree
if [ "$(cat "$out/commit" 2>/dev/null)" != "$PREVIOUS_RELEASE" ]; then
  rm -rf "$tree"
  mkdir -p "$tree"
  git -C "$repo" archive "$PREVIOUS_RELEASE" | tar -x -C "$tree"
  echo "$PREVIOUS_RELEASE" >"$out/commit"
fi
# The current benchmark sources over the release's own.
rm -rf "$tree/bench"
mkdir -p "$tree/bench"
cp "$here"/*.cpp "$here"/*.h "$here/CMakeLists.txt" "$tree/bench/"

# A release that lists a piece's moves only as texts (getMoves) has the perft benchmark use them.
texts=
grep -q listMoves "$tree/src/piece.h" || texts=-DTARNWICK_MOVES_AS_TEXTS
cmake -S "$tree" -B "$out/build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=ON \
  "-DCMAKE_CXX_FLAGS=$texts" >/dev/null
cmake --build "$out/build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target tarnwick tarnwick-uci engine_bench memory_bench
ln -sf "$out/build/tarnwick" "$out/tarnwick"
ln -sf "$out/build/tarnwick-uci" "$out/tarnwick-uci"
ln -sf "$out/build/bench" "$out/bench"
echo "bench: previous release $PREVIOUS_RELEASE built in $out"
