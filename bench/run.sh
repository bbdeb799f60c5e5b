#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: runs the benchmarks that `make bench` built in BUILD_DIR (Release) and
# prints one table of their figures, for the current engine and, beside it, the previous release
# (BUILD_DIR/previous, built by bench/previous.sh; left out when it is not there). Extra arguments
# go to the Google Benchmark programs (for instance --benchmark_filter=perft); the perft rounds
# keep their own repetitions.
#   1. engine_bench and memory_bench (Google Benchmark) but for perft: medians of
#      BENCH_REPETITIONS (5) runs, the current engine's and the previous release's programs one
#      after the other. The reply step under --random and --line (reply-random/, reply-line/,
#      the current engine's only) is also given as its ratio to the plain reply step.
#   2. Perft against chess.js's perft on the same positions (bench/chessjsPerft.mjs, `npm ci` done
#      in bench/ by `make bench`), in BENCH_PERFT_ROUNDS (7) rounds on one CPU: each round runs
#      engine_bench's perft (the median of 3 runs) for each engine and chess.js's (a warm-up, then
#      the median of 3 runs) back to back, the order reversed from one round to the next, and
#      divides each engine's nodes per second by that round's chess.js figure. The machine's speed
#      moves by up to 2x from one second to the next, differently for the two programs, so only
#      figures taken side by side are divided; the table gives the geometric mean of the rounds'
#      ratios and their range (which stays wide: a round's ratio still varies by 2x). chess.js
#      runs at one of two speeds about 2x apart and stays at either for several runs, so a median
#      of the rounds jumps with the count of slow ones; the mean of the logarithms moves less.
#   3. From outside, over pipes (bench/lockstep and bench/pipe_floor): the xboard round trip
#      "go" -> "move ..." against the pipe floor (the current engine also with --random and
#      --line, and protocol 2's "usermove" -> "move ..."), plies per second and bytes per ply of piped
#      games, the growth of a move's cost over a 20,000-ply game, and the UCI round trip of a
#      300-ply game (position, go, bestmove) against the floor and its growth, also with the
#      options MultiPV 5 and Ponder on. Each engine is measured against a floor of its own run.
# The programs of steps 2 and 3 share one CPU: BENCH_CPU=auto (default; the least busy CPU
# allowed, CPU 0 only if it is the only one), BENCH_CPU=N, or BENCH_CPU=none for no pinning (the
# floor then moves by about 2x, as the two processes land on one CPU or on two).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/run.sh BUILD_DIR [benchmark options]" >&2; exit 2; }
build=$1
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
reps=${BENCH_REPETITIONS:-5}
rounds=${BENCH_PERFT_ROUNDS:-7}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_PERFT_ROUNDS must be a whole number from 1" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
floor=$build/bench/pipe_floor
lockstep=$build/bench/lockstep
# The engines: "current" always, "previous" when bench/previous.sh could build it.
sides=(current)
declare -A dir=([current]=$build)
if [ -x "$build/previous/tarnwick" ] && [ -x "$build/previous/bench/engine_bench" ]; then
  sides+=(previous)
  dir[previous]=$build/previous
  echo "bench: previous release $(cat "$build/previous/commit") beside the current engine"
else
  echo "bench: no previous release in $build/previous; the current engine alone"
fi

# The names of PROGRAM's benchmarks that the options select, one per line.
selected() { "$1" --benchmark_list_tests=true "${@:2}" 2>/dev/null; }
# A filter that matches exactly the names given one per line, or nothing when there are none.
exactly() { sed 's/[^A-Za-z0-9/_-]/\\&/g' | paste -sd '|' | sed 's/.\+/^(&)$/'; }

# Step 1: everything but perft, which step 2 times in pairs.
for program in engine_bench memory_bench; do
  filter=$(selected "$build/bench/$program" "$@" | awk '!/^perft\//' | exactly)
  [ -n "$filter" ] || continue
  for side in "${sides[@]}"; do
    echo "bench: $program, $side"
    "${dir[$side]}/bench/$program" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
      --benchmark_out="$out/$side-$program.json" --benchmark_out_format=json "$@" --benchmark_filter="$filter"
  done
done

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
echo "bench: perft pairs and pipe measurements on CPU $cpu"

# Step 2: perft in rounds. $out/perft.txt gets one line per figure: "ROUND PLAYER NAME NODES/S
# NODES", PLAYER being an engine's side (NAME its benchmark) or chessjs (NAME the position).
perftNames=$(selected "$build/bench/engine_bench" "$@" | grep '^perft/' || true)
if [ -n "$perftNames" ]; then
  perftFilter=$(exactly <<<"$perftNames")
  mapfile -t positions < <(cut -d/ -f2 <<<"$perftNames")
  players=("${sides[@]}" chessjs)
  mkdir "$out/perft"
  for ((round = 1; round <= rounds; ++round)); do
    order=("${players[@]}")
    if ((round % 2 == 0)); then
      for ((i = 0; i < ${#players[@]}; ++i)); do order[i]=${players[${#players[@]} - 1 - i]}; done
    fi
    for player in "${order[@]}"; do
      if [ "$player" = chessjs ]; then
        "${pin[@]}" node "$here/chessjsPerft.mjs" 3 "${positions[@]}" >"$out/perft/chessjs.txt"
        awk -v round="$round" '{ for (i = 1; i < NF; ++i) value[$i] = $(i + 1); print round, "chessjs", $2, value["nodes_per_s"], value["nodes"] }' \
          "$out/perft/chessjs.txt" >>"$out/perft.txt"
        continue
      fi
      # Its console output is shown only when it fails: the rounds print one line per position.
      if ! "${pin[@]}" "${dir[$player]}/bench/engine_bench" "$@" --benchmark_filter="$perftFilter" \
        --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/perft/round.json" --benchmark_out_format=json >"$out/perft/round.txt" 2>&1; then
        cat "$out/perft/round.txt" >&2
        exit 1
      fi
      # The JSON output has one field per line; a run that failed (a wrong count) has an error.
      awk -v round="$round" -v side="$player" '
        /"name":/ { name = $2; gsub(/[",]/, "", name); median = name !~ /_(mean|stddev|cv)$/; sub(/_median$/, "", name) }
        /"error_message":/ { sub(/^[^:]*: *"/, ""); sub(/",?$/, ""); print "bench: " side " " name ": " $0 > "/dev/stderr"; failed = 1 }
        median && /"nodes":/ { nodes = $2; gsub(/,/, "", nodes) }
        median && /"nodes\/s":/ { rate = $2; gsub(/,/, "", rate); printf "%d %s %s %.0f %d\n", round, side, name, rate, nodes }
        END { exit failed }' "$out/perft/round.json" >>"$out/perft.txt"
    done
    # The round's figures, each engine's as its ratio to chess.js's.
    awk -v round="$round" -v first="${order[0]/chessjs/chess.js}" '
      $1 != round { next }
      $2 == "chessjs" { peer[$3] = $4; next }
      !($3 in rates) { names[++count] = $3 }
      { rates[$3] = rates[$3] " " $2 " " $4 }
      END {
        for (i = 1; i <= count; ++i) {
          split(names[i], part, "/")
          printf "bench: perft round %d, %s first: %s, chess.js %.3f M nodes/s", round, first, names[i], peer[part[2]] / 1e6
          n = split(rates[names[i]], figure, " ")
          for (j = 1; j < n; j += 2) printf ", %s %.2f M (%.2f times)", figure[j], figure[j + 1] / 1e6, figure[j + 1] / peer[part[2]]
          print ""
        }
      }' "$out/perft.txt"
  done
fi

for side in "${sides[@]}"; do
  echo "bench: xboard round trip, $side"
  "${pin[@]}" "$lockstep" latency "${dir[$side]}/tarnwick" "$floor" | tee "$out/$side-latency.txt"
done
# Protocol 2's round trip (usermove -> move), beside protocol 1's; the previous release has no
# --protocol 2.
echo "bench: xboard protocol 2 round trip, current"
"${pin[@]}" "$lockstep" usermove "${dir[current]}/tarnwick" "$floor" | tee "$out/current-usermove.txt"
# The same round trip of the current engine under --random and --line (a line that the games
# follow for their first plies), each against a floor of its own run.
echo "bench: xboard round trip with --random and --line, current"
"${pin[@]}" "$lockstep" latency -a --random "$build/tarnwick" "$floor" | tee "$out/current-latency-random.txt"
"${pin[@]}" "$lockstep" latency -a --line -a "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6" "$build/tarnwick" "$floor" |
  tee "$out/current-latency-line.txt"

# Piped batches: plies per second of 200 games of "new" and 300 "go" (median of 5 runs), and
# the peak resident memory per ply of one game of 20,000 "go" over that of a start and quit.
# A long game that ends by a result is played again (the clock picks another game), 3 tries.
batch() { awk -v games="$1" -v plies="$2" 'BEGIN {
  for (g = 0; g < games; ++g) { print "new"; for (p = 0; p < plies; ++p) print "go" } print "quit" }'; }
batch 200 300 >"$out/batch.in"
batch 1 20000 >"$out/long.in"
echo quit >"$out/quit.in"
# pipedRun INPUT: sets seconds, plies (move lines) and peakKb of $engine run on INPUT.
pipedRun() {
  local start=$EPOCHREALTIME
  "${pin[@]}" /usr/bin/time -f %M -o "$out/rss" "$engine" <"$1" >"$out/moves"
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
  plies=$(grep -c '^move ' "$out/moves" || true)
  peakKb=$(tail -n 1 "$out/rss")
}
declare -A pliesPerSecond bytesPerPly longPliesOf
for side in "${sides[@]}"; do
  engine=${dir[$side]}/tarnwick
  rates=()
  for run in 1 2 3 4 5; do
    pipedRun "$out/batch.in"
    rates+=("$(awk -v p="$plies" -v s="$seconds" 'BEGIN { printf "%.0f", p / s }')")
    echo "throughput run $run, $side: $plies plies in $seconds s"
  done
  pliesPerSecond[$side]=$(printf '%s\n' "${rates[@]}" | sort -n | sed -n 3p)
  pipedRun "$out/quit.in"
  startKb=$peakKb
  longPlies=0 longKb=0
  for try in 1 2 3; do
    pipedRun "$out/long.in"
    echo "long game try $try, $side: $plies plies, peak RSS $peakKb kB (start-up $startKb kB)"
    if [ "$plies" -gt "$longPlies" ]; then longPlies=$plies longKb=$peakKb; fi
    [ "$plies" -ge 20000 ] && break
    sleep 1
  done
  longPliesOf[$side]=$longPlies
  bytesPerPly[$side]=$(awk -v a="$longKb" -v b="$startKb" -v p="$longPlies" 'BEGIN { printf "%.0f", (a - b) * 1024 / p }')
done

# A GUI that asks for five lines and pondering sends these before the game.
uciOptions=(-o "name MultiPV value 5" -o "name Ponder value true")
for side in "${sides[@]}"; do
  echo "bench: xboard growth, UCI round trips, $side"
  "${pin[@]}" "$lockstep" growth "${dir[$side]}/tarnwick" | tee "$out/$side-growth.txt"
  "${pin[@]}" "$lockstep" uci "${dir[$side]}/tarnwick-uci" "$floor" | tee "$out/$side-uci.txt"
  "${pin[@]}" "$lockstep" uci "${uciOptions[@]}" "${dir[$side]}/tarnwick-uci" "$floor" | tee "$out/$side-uci-options.txt"
done

# Value of KEY on the last line of FILE ("name ratio X key value ..."), or "-" without the file.
field() {
  [ -f "$2" ] || { echo -; return; }
  tail -n 1 "$2" | awk -v key="$1" '{ for (i = 1; i < NF; ++i) if ($i == key) print $(i + 1) }'
}

echo
printf '%-34s %14s %14s  %s\n' "figure (median of runs)" "current" "previous" "unit"
# Perft from step 2: each engine's median over the rounds of its nodes per second, and the
# geometric mean and range over the rounds of its ratio to chess.js's figure of the same round.
if [ -f "$out/perft.txt" ]; then
  awk -v rounds="$rounds" '
    function median(values, count,    i, j, v) {  # sorts values[1..count] on the way
      for (i = 2; i <= count; ++i) {
        v = values[i]
        for (j = i - 1; j >= 1 && values[j] > v; --j) values[j + 1] = values[j]
        values[j + 1] = v
      }
      return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
    }
    $2 == "chessjs" { peer[$1, $3] = $4; next }
    !($3 in nodes) { names[++n] = $3; nodes[$3] = $5 }
    { rate[$2, $3, $1] = $4 }
    END {
      for (i = 1; i <= n; ++i) {
        b = names[i]
        split(b, part, "/")
        for (s = 1; s <= 2; ++s) {
          side = s == 1 ? "current" : "previous"
          count = 0
          logs = 0
          for (r = 1; r <= rounds; ++r)
            if ((side, b, r) in rate) {
              ++count; rates[count] = rate[side, b, r]; ratios[count] = rate[side, b, r] / peer[r, part[2]]
              logs += log(ratios[count])
            }
          if (count == 0) { figure[s] = ratio[s] = "-"; range[s] = ""; continue }
          figure[s] = sprintf("%.0f", median(rates, count))
          ratio[s] = sprintf("%.2f", exp(logs / count))
          median(ratios, count)  # sorted for the range
          range[s] = sprintf("%.2f-%.2f", ratios[1], ratios[count])
        }
        for (r = 1; r <= rounds; ++r) peers[r] = peer[r, part[2]]
        printf "%-34s %14s %14s  nodes/s (%d nodes), median of %d rounds of 3 runs\n", b, figure[1], figure[2], nodes[b], rounds
        printf "%-34s %14s %14s  times chess.js perft, geometric mean of %d paired rounds (range %s%s; chess.js %.0f nodes/s)\n", \
          "  ratio to chess.js", ratio[1], ratio[2], rounds, range[1], range[2] == "" ? "" : ", previous " range[2], median(peers, rounds)
      }
    }' "$out/perft.txt"
fi
# The JSON output has one field per line; keep the median run of each benchmark. A row shows the
# current engine's figure, then the previous release's ("-" when it was not measured).
shopt -s nullglob
results=("$out"/*.json)
shopt -u nullglob
awk '
  FNR == 1 { side = FILENAME ~ /previous-/ ? "previous" : "current" }
  /"name":/ {
    name = $2; gsub(/[",]/, "", name)
    median = name !~ /_(mean|stddev|cv)$/  # one repetition has no aggregates, only its run
    sub(/_median$/, "", name)
  }
  median && /"(cpu_time|time_unit|nodes\/s|plies\/s|plies|bytes\/node|requested\/node|nodes)":/ {
    key = $1; gsub(/[":]/, "", key); value = $2; gsub(/[",]/, "", value); field[side, name, key] = value
    if (side == "current" && !(name in seen)) { seen[name] = 1; order[++n] = name }
  }
  function both(format, key, b,    c, p) {
    c = field["current", b, key]; p = field["previous", b, key]
    return sprintf("%14s %14s", c == "" ? "-" : sprintf(format, c), p == "" ? "-" : sprintf(format, p))
  }
  function perPly(b, s,    v) { v = field[s, b, "plies/s"]; return v == "" ? "-" : sprintf("%.2f", 1e6 / v) }
  END {
    for (i = 1; i <= n; ++i) {
      b = order[i]
      if (b ~ /^reply(-random|-line)?\//) {
        printf "%-34s %s  %s per reply step (CPU time)\n", b, both("%.2f", "cpu_time", b), field["current", b, "time_unit"]
        # --random and --line against the plain reply step of the same position, same run.
        if (b ~ /^reply-/ && field["current", "reply/" substr(b, index(b, "/") + 1), "cpu_time"] > 0) {
          kind = substr(b, 7, index(b, "/") - 7)
          logs[kind] += log(field["current", b, "cpu_time"] / field["current", "reply/" substr(b, index(b, "/") + 1), "cpu_time"])
          ++counted[kind]
        }
      } else if (b ~ /^chess960\//) {
        printf "%-34s %s  nodes/s (%d nodes), perft of a Chess960 start position\n", b, both("%.0f", "nodes/s", b), field["current", b, "nodes"]
      } else if (b ~ /^game\//) {
        printf "%-34s %14s %14s  us per ply (%d plies through handleInput)\n", b, perPly(b, "current"), perPly(b, "previous"), field["current", b, "plies"]
      } else if (b ~ /^memory\//) {
        printf "%-34s %s  bytes held per recorded node (%d nodes)\n", b, both("%.1f", "bytes/node", b), field["current", b, "nodes"]
        printf "%-34s %s  bytes requested per node in all\n", "", both("%.1f", "requested/node", b)
      }
    }
    for (kind in counted) {
      printf "%-34s %14.3f %14s  times the plain reply step, geometric mean of %d positions (target <= 1.05)\n", \
        "reply step --" kind " / plain", exp(logs[kind] / counted[kind]), "-", counted[kind]
    }
  }' /dev/null "${results[@]}"

row() { printf '%-34s %14s %14s  %s\n' "$@"; }
pair() { echo "$(field "$1" "$out/current-$2.txt") $(field "$1" "$out/previous-$2.txt")"; }
# shellcheck disable=SC2046
row "xboard go -> move round trip" $(pair ratio latency) \
  "times the pipe floor (current $(field engine_us "$out/current-latency.txt") us against $(field floor_us "$out/current-latency.txt") us, difference $(field difference_us "$out/current-latency.txt") us; target <= 1.5)"
row "xboard 2 usermove -> move" "$(field ratio "$out/current-usermove.txt")" - \
  "times the pipe floor, --protocol 2 (current $(field engine_us "$out/current-usermove.txt") us against $(field floor_us "$out/current-usermove.txt") us)"
for kind in random line; do
  f=$out/current-latency-$kind.txt
  row "xboard round trip, --$kind" "$(field ratio "$f")" - \
    "times the pipe floor; $(awk -v a="$(field ratio "$f")" -v b="$(field ratio "$out/current-latency.txt")" 'BEGIN { printf "%.3f", a / b }') times the plain round trip's ratio (target <= 1.05)"
done
row "piped games of 300 go" "${pliesPerSecond[current]}" "${pliesPerSecond[previous]:--}" "plies/s (median of 5 batches of 200 games)"
row "long game, memory" "${bytesPerPly[current]}" "${bytesPerPly[previous]:--}" \
  "bytes/ply of peak resident memory (${longPliesOf[current]} plies)"
# shellcheck disable=SC2046
row "xboard growth, 20,000 plies" $(pair ratio growth) "last 1,000 moves' median round trip / a fresh engine's first 1,000; target <= 1.05"
u=$out/current-uci.txt
# shellcheck disable=SC2046
row "UCI position+go -> bestmove" $(pair ratio uci) \
  "times the pipe floor, 300-ply game (current $(field engine_us "$u") us against $(field floor_us "$u") us; target <= 1.5)"
# shellcheck disable=SC2046
row "UCI growth, plies 251-300 / 1-50" $(pair growth uci) \
  "median round trip (current $(field last_us "$u") us / $(field first_us "$u") us; floor's $(field floor_growth "$u"); target <= 1.10)"
o=$out/current-uci-options.txt
# shellcheck disable=SC2046
row "UCI round trip, MultiPV 5, Ponder" $(pair ratio uci-options) \
  "times the pipe floor, setoption MultiPV 5 and Ponder true first (current $(field engine_us "$o") us against $(field floor_us "$o") us)"
node "$here/webBench.mjs" "$build" "${TARNWICK_WEB_BUILD:-$build/../web-cmake}" "${TARNWICK_WEB_SITE:-$build/../web}"
