#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: runs the benchmarks that `make bench` built in BUILD_DIR (Release) and
# prints one table of their figures. Extra arguments go to the Google Benchmark programs (for
# instance --benchmark_filter=perft).
#   1. engine_bench and memory_bench (Google Benchmark): medians of BENCH_REPETITIONS (5) runs.
#   2. chess.js's perft on the same positions (bench/chessjsPerft.mjs, `npm ci` done in bench/
#      by `make bench`), right after the engine's: the ratio of the two.
#   3. From outside, over pipes (bench/lockstep and bench/pipe_floor): the xboard round trip
#      "go" -> "move ..." against the pipe floor, plies per second and bytes per ply of piped
#      games, the growth of a move's cost over a 20,000-ply game, and the UCI round trip of a
#      300-ply game (position, go, bestmove) against the floor and its growth.
# The programs of step 3 share one CPU: BENCH_CPU=auto (default; the least busy CPU allowed, CPU 0
# only if it is the only one), BENCH_CPU=N, or BENCH_CPU=none for no pinning (the floor then
# moves by about 2x, as the two processes land on one CPU or on two).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/run.sh BUILD_DIR [benchmark options]" >&2; exit 2; }
build=$1
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
reps=${BENCH_REPETITIONS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
engine=$build/tarnwick
uci=$build/tarnwick-uci
floor=$build/bench/pipe_floor
lockstep=$build/bench/lockstep

for program in engine_bench memory_bench; do
  "$build/bench/$program" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$program.json" --benchmark_out_format=json "$@"
done
node "$here/chessjsPerft.mjs" | tee "$out/chessjs.txt"

# The CPUs this process may use, one per line, from a list such as "0-3,8".
allowedCpus() {
  sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); ++c) print c }'
}
# The allowed CPU with the most idle time over half a second.
leastBusyCpu() {
  local before
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  awk -v allowed="$(allowedCpus | tr '\n' ' ')" '
    NR == FNR { for (i = 2; i <= NF; ++i) total0[$1] += $i; idle0[$1] = $5 + $6; next }
    {
      cpu = substr($1, 4)
      if (!(cpu in ok) || (cpu == 0 && count > 1)) next
      total = 0; for (i = 2; i <= NF; ++i) total += $i
      idle = ($5 + $6 - idle0[$1]) / (total - total0[$1] + 1e-9)
      if (best == "" || idle > bestIdle) { best = cpu; bestIdle = idle }
    }
    BEGIN { count = split(allowed, list, " "); for (i = 1; i <= count; ++i) ok[list[i]] = 1 }
    END { print best }' <(echo "$before") /proc/stat
}
cpu=${BENCH_CPU:-auto}
pin=()
if [ "$cpu" != none ]; then
  if command -v taskset >/dev/null; then
    [ "$cpu" = auto ] && cpu=$(leastBusyCpu)
    pin=(taskset -c "$cpu")
  else
    echo "bench: taskset not found, running unpinned" >&2
    cpu=none
  fi
fi
echo "bench: pipe measurements on CPU $cpu"

"${pin[@]}" "$lockstep" latency "$engine" "$floor" | tee "$out/latency.txt"

# Piped batches: plies per second of 200 games of "new" and 300 "go" (median of 5 runs), and
# the peak resident memory per ply of one game of 20,000 "go" over that of a start and quit.
# A long game that ends by a result is played again (the clock picks another game), 3 tries.
batch() { awk -v games="$1" -v plies="$2" 'BEGIN {
  for (g = 0; g < games; ++g) { print "new"; for (p = 0; p < plies; ++p) print "go" } print "quit" }'; }
batch 200 300 >"$out/batch.in"
batch 1 20000 >"$out/long.in"
echo quit >"$out/quit.in"
# pipedRun INPUT: sets seconds, plies (move lines) and peakKb of the engine run on INPUT.
pipedRun() {
  local start=$EPOCHREALTIME
  "${pin[@]}" /usr/bin/time -f %M -o "$out/rss" "$engine" <"$1" >"$out/moves"
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
  plies=$(grep -c '^move ' "$out/moves" || true)
  peakKb=$(tail -n 1 "$out/rss")
}
rates=()
for run in 1 2 3 4 5; do
  pipedRun "$out/batch.in"
  rates+=("$(awk -v p="$plies" -v s="$seconds" 'BEGIN { printf "%.0f", p / s }')")
  echo "throughput run $run: $plies plies in $seconds s"
done
pliesPerSecond=$(printf '%s\n' "${rates[@]}" | sort -n | sed -n 3p)
pipedRun "$out/quit.in"
startKb=$peakKb
longPlies=0 longKb=0
for try in 1 2 3; do
  pipedRun "$out/long.in"
  echo "long game try $try: $plies plies, peak RSS $peakKb kB (start-up $startKb kB)"
  if [ "$plies" -gt "$longPlies" ]; then longPlies=$plies longKb=$peakKb; fi
  [ "$plies" -ge 20000 ] && break
  sleep 1
done
bytesPerPly=$(awk -v a="$longKb" -v b="$startKb" -v p="$longPlies" 'BEGIN { printf "%.0f", (a - b) * 1024 / p }')

"${pin[@]}" "$lockstep" growth "$engine" | tee "$out/growth.txt"
"${pin[@]}" "$lockstep" uci "$uci" "$floor" | tee "$out/uci.txt"

# Value of KEY on the last line of FILE ("name ratio X key value ...").
field() { tail -n 1 "$2" | awk -v key="$1" '{ for (i = 1; i < NF; ++i) if ($i == key) print $(i + 1) }'; }

# The JSON output has one field per line; keep the median run of each benchmark. chess.js's
# lines give nodes_per_s under the benchmark's position name (perft/NAME/depthD).
awk '
  FILENAME ~ /chessjs/ { for (i = 1; i < NF; ++i) if ($i == "nodes_per_s") peer[$2] = $(i + 1); next }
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
        split(b, part, "/")
        if (part[2] in peer) printf "%-34s %16.2f  times chess.js perft (%d nodes/s)\n", "  ratio to chess.js", field[b, "nodes/s"] / peer[part[2]], peer[part[2]]
      } else if (b ~ /^reply\//) {
        printf "%-34s %16.2f  %s per reply step\n", b, field[b, "cpu_time"], field[b, "time_unit"]
      } else if (b ~ /^game\//) {
        printf "%-34s %16.2f  us per ply (%d plies through handleInput)\n", b, 1e6 / field[b, "plies/s"], field[b, "plies"]
      } else if (b ~ /^memory\//) {
        printf "%-34s %16.1f  bytes held per recorded node (%d nodes; %.1f bytes requested per node in all)\n", b, field[b, "bytes/node"], field[b, "nodes"], field[b, "requested/node"]
      }
    }
  }' "$out/chessjs.txt" "$out"/*.json

row() { printf '%-34s %16s  %s\n' "$@"; }
lat=$out/latency.txt
row "xboard go -> move round trip" "$(field ratio "$lat")" \
  "times the pipe floor ($(field engine_us "$lat") us against $(field floor_us "$lat") us, difference $(field difference_us "$lat") us)"
row "piped games of 300 go" "$pliesPerSecond" "plies/s (median of 5 batches of 200 games)"
row "long game, memory" "$bytesPerPly" "bytes/ply of peak resident memory ($longPlies plies)"
row "xboard growth, 20,000 plies" "$(field ratio "$out/growth.txt")" \
  "last 1,000 moves' median round trip / a fresh engine's first 1,000"
u=$out/uci.txt
row "UCI position+go -> bestmove" "$(field ratio "$u")" \
  "times the pipe floor, 300-ply game ($(field engine_us "$u") us against $(field floor_us "$u") us; target <= 2.0)"
row "UCI growth, plies 251-300 / 1-50" "$(field growth "$u")" \
  "median round trip ($(field last_us "$u") us / $(field first_us "$u") us; floor's $(field floor_growth "$u"); target <= 1.10)"
node "$here/webBench.mjs" "$build" "${TARNWICK_WEB_BUILD:-$build/../web-cmake}" "${TARNWICK_WEB_SITE:-$build/../web}"
