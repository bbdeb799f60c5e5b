#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: runs the benchmarks built in BUILD_DIR/bench (`make bench` builds them
# in Release) and prints their medians as one table.
# BENCH_REPETITIONS (default 5) sets the repetitions of each benchmark; extra arguments go to
# every benchmark program (for instance --benchmark_filter=perft).
# PERF_DIR, when set, names a copy of the shared perf instruments with `npm ci` done in it: its
# chess.js perft then runs right after the engine's, and the table gains the ratio of the two.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/run.sh BUILD_DIR [benchmark options]" >&2; exit 2; }
build=$1
shift
reps=${BENCH_REPETITIONS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for program in engine_bench memory_bench; do
  "$build/bench/$program" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$program.json" --benchmark_out_format=json "$@"
done

peer=/dev/null
if [ -n "${PERF_DIR:-}" ]; then
  peer=$out/chessjs.txt
  (cd "$PERF_DIR" && node perft-chessjs.mjs) | tee "$peer"
fi

# The JSON output has one field per line; keep the median run of each benchmark. The peer's
# lines give nodes_per_s for "start" and "r3k2r".
awk '
  FILENAME ~ /chessjs/ { for (i = 1; i < NF; ++i) if ($i == "nodes_per_s") peer[$3] = $(i + 1); next }
  /"name":/ {
    name = $2; gsub(/[",]/, "", name)
    median = name !~ /_(mean|stddev|cv)$/  # one repetition has no aggregates, only its run
    sub(/_median$/, "", name)
  }
  median && /"(cpu_time|time_unit|nodes\/s|plies\/s|plies|bytes\/node|requested\/node|nodes)":/ {
    key = $1; gsub(/[":]/, "", key); value = $2; gsub(/[",]/, "", value); field[name, key] = value
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
  }
  END {
    printf "\n%-34s %16s  %s\n", "benchmark (median of runs, CPU time)", "figure", "unit"
    for (i = 1; i <= n; ++i) {
      b = order[i]
      if (b ~ /^perft\//) {
        printf "%-34s %16.0f  nodes/s (%d nodes, %.1f %s)\n", b, field[b, "nodes/s"], field[b, "nodes"], field[b, "cpu_time"], field[b, "time_unit"]
        name = b ~ /start/ ? "start" : "r3k2r"
        if (name in peer) printf "%-34s %16.2f  times chess.js perft (%d nodes/s)\n", "  ratio to the peer", field[b, "nodes/s"] / peer[name], peer[name]
      } else if (b ~ /^reply\//) {
        printf "%-34s %16.2f  %s per reply step\n", b, field[b, "cpu_time"], field[b, "time_unit"]
      } else if (b ~ /^game\//) {
        printf "%-34s %16.2f  us per ply (%d plies through handleInput)\n", b, 1e6 / field[b, "plies/s"], field[b, "plies"]
      } else if (b ~ /^memory\//) {
        printf "%-34s %16.1f  bytes held per recorded node (%d nodes; %.1f bytes requested per node in all)\n", b, field[b, "bytes/node"], field[b, "nodes"], field[b, "requested/node"]
      }
    }
  }' "$peer" "$out"/*.json
