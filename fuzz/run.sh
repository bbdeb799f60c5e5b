#!/usr/bin/env bash
# Fuzzes one of the engine's programs on standard input with AFL++ for a bounded time.
#
#   fuzz/run.sh SECONDS [PROGRAM]   (make fuzz FUZZ_SECONDS=600, make fuzz-uci FUZZ_SECONDS=600,
#                                    make fuzz-protocol2 FUZZ_SECONDS=600)
#
# PROGRAM is tarnwick (the xboard program, the default), tarnwick-uci, or tarnwick-protocol2
# (the xboard program run with --protocol 2). Builds three
# instrumented copies of it (plain, CmpLog and one with AddressSanitizer), then runs FUZZ_JOBS
# instances of afl-fuzz in parallel (default 4) for SECONDS each (about an hour of CPU time:
# FUZZ_JOBS=6 fuzz/run.sh 600). Each program has seeds, a dictionary and a working folder of
# its own, so that both can be fuzzed at once:
#
#   tarnwick            fuzz/seeds            fuzz/tarnwick.dict  build/fuzz            fuzz/regressions
#   tarnwick-uci        fuzz/uci-seeds        fuzz/uci.dict       build/fuzz/uci        fuzz/uci-regressions
#   tarnwick-protocol2  fuzz/protocol2-seeds  fuzz/protocol2.dict build/fuzz/protocol2  fuzz/protocol2-regressions
#                       (and fuzz/tarnwick.dict)
#
# Findings go to findings/ in the working folder; every crash and hang found is minimised into
# its minimised/. A crash or hang worth keeping belongs in the program's regressions folder,
# which the test suite replays.
#
# Environment: FUZZ_JOBS (parallel instances), FUZZ_TIMEOUT (ms per run, default 2000),
# FUZZ_RESUME=1 to carry on from the previous findings instead of starting afresh.
set -euo pipefail

usage="usage: fuzz/run.sh SECONDS [tarnwick|tarnwick-uci|tarnwick-protocol2]"
seconds=${1:?$usage}
program=${2:-tarnwick}
jobs=${FUZZ_JOBS:-4}
timeout=${FUZZ_TIMEOUT:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzDir=$root/fuzz
# The program's arguments, after its path on afl-fuzz's command line.
programArgs=()
dictionaries=()
case $program in
  tarnwick)
    seeds=$fuzzDir/seeds dictionaries=(-x "$fuzzDir/tarnwick.dict") buildDir=$root/build/fuzz ;;
  tarnwick-uci)
    seeds=$fuzzDir/uci-seeds dictionaries=(-x "$fuzzDir/uci.dict") buildDir=$root/build/fuzz/uci ;;
  tarnwick-protocol2)
    program=tarnwick programArgs=(--protocol 2) seeds=$fuzzDir/protocol2-seeds buildDir=$root/build/fuzz/protocol2
    dictionaries=(-x "$fuzzDir/tarnwick.dict" -x "$fuzzDir/protocol2.dict") ;;
  *)
    echo "fuzz: no program $program; $usage" >&2
    exit 2 ;;
esac
findings=$buildDir/findings
minimised=$buildDir/minimised

"$root/tools/install-deps.sh" afl++

# One instrumented build per flavour: afl-clang-fast++ reads AFL_LLVM_CMPLOG and AFL_USE_ASAN
# at compile time, so each flavour gets a build directory of its own. The builds take as many
# cores as the fuzzing will.
build() {
  local name=$1
  shift
  env "$@" CXX=afl-clang-fast++ cmake -S "$root" -B "$buildDir/$name" -DCMAKE_BUILD_TYPE=Release \
    -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
  env "$@" cmake --build "$buildDir/$name" -j "$jobs" --target "$program" >/dev/null
}
echo "fuzz: building instrumented copies of $program in $buildDir"
build plain AFL_QUIET=1
build cmplog AFL_QUIET=1 AFL_LLVM_CMPLOG=1
build asan AFL_QUIET=1 AFL_USE_ASAN=1 AFL_USE_UBSAN=1

if [ "${FUZZ_RESUME:-0}" = 1 ]; then
  export AFL_AUTORESUME=1
else
  rm -rf "$findings" "$minimised"
fi
mkdir -p "$findings" "$minimised"

export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_TRY_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
# Sessions longer than this are slow to run and add nothing that a shorter one cannot reach.
common=(-i "$seeds" -o "$findings" "${dictionaries[@]}" -t "$timeout" -V "$seconds" -G 16384)

# The engine picks its move by the calendar clock, which makes a run hard to repeat. Most
# instances therefore run it with the clock held still (fuzz/fixedClock.c, preloaded), each at
# a second of its own so that they see different choices; every second instance from the
# second on keeps the real clock. The main instance uses CmpLog to get past the command-word
# comparisons; with three or more instances the last one runs the AddressSanitizer build, which
# sees faults that do not crash.
clockShim=$buildDir/fixedClock.so
"${CC:-cc}" -shared -fPIC -O2 -o "$clockShim" "$fuzzDir/fixedClock.c"
names=()
clocks=()  # the fixed second of each instance, or "real"
pids=()
for ((i = 0; i < jobs; i++)); do
  if [ "$i" -eq 0 ]; then
    name=main
    args=(-M main -c "$buildDir/cmplog/$program" -- "$buildDir/plain/$program" "${programArgs[@]}")
  elif [ "$i" -eq $((jobs - 1)) ] && [ "$jobs" -ge 3 ]; then
    name=asan
    args=(-S asan -m none -- "$buildDir/asan/$program" "${programArgs[@]}")
  else
    name=s$i
    args=(-S "s$i" -- "$buildDir/plain/$program" "${programArgs[@]}")
  fi
  clock=$((1800000000 + 7919 * i))
  if [ "$name" != asan ] && [ $((i % 2)) -eq 1 ]; then clock=real; fi
  names+=("$name")
  clocks+=("$clock")
  if [ "$clock" = real ]; then
    afl-fuzz "${common[@]}" "${args[@]}" >"$findings/$name.log" 2>&1 &
  else
    AFL_PRELOAD=$clockShim FUZZ_CLOCK_SECONDS=$clock afl-fuzz "${common[@]}" "${args[@]}" >"$findings/$name.log" 2>&1 &
  fi
  pids+=($!)
done
echo "fuzz: ${#pids[@]} instances (${names[*]}, clocks ${clocks[*]}) for ${seconds}s each; logs in $findings/*.log"
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
if [ "$status" -ne 0 ]; then
  echo "fuzz: an afl-fuzz instance failed (status $status); see its log:" >&2
  tail -n 20 "$findings"/*.log >&2
  exit "$status"
fi

# What the instances did, from their own statistics.
awk -F' *: *' '
  $1 == "execs_done" { execs += $2 }
  $1 == "run_time" { cpu += $2 }
  $1 == "saved_crashes" { crashes += $2 }
  $1 == "saved_hangs" { hangs += $2 }
  $1 == "corpus_count" { corpus = corpus " " $2 }
  END { printf "fuzz: %d executions in %.1f CPU-minutes; %d crashes, %d hangs saved; corpus sizes:%s\n",
               execs, cpu / 60, crashes, hangs, corpus }' "$findings"/*/fuzzer_stats

# Minimise every crash against the sanitizer build (which sees the most) and every hang
# against the plain one, with the clock of the instance that found it.
found=0
for ((i = 0; i < ${#names[@]}; i++)); do
  name=${names[$i]}
  clockEnv=()
  if [ "${clocks[$i]}" != real ]; then clockEnv=(AFL_PRELOAD="$clockShim" FUZZ_CLOCK_SECONDS="${clocks[$i]}"); fi
  for kind in crashes hangs; do
    for input in "$findings/$name/$kind"/id:*; do
      [ -e "$input" ] || continue
      found=$((found + 1))
      out="$minimised/$kind-$name-$(basename "$input" | cut -d, -f1 | tr ':' '-')"
      if [ "$kind" = crashes ]; then
        env "${clockEnv[@]}" afl-tmin -m none -t "$timeout" -i "$input" -o "$out" -- "$buildDir/asan/$program" "${programArgs[@]}" \
          >/dev/null 2>&1 || cp "$input" "$out"
      else
        env "${clockEnv[@]}" afl-tmin -H -t "$timeout" -i "$input" -o "$out" -- "$buildDir/plain/$program" "${programArgs[@]}" \
          >/dev/null 2>&1 || cp "$input" "$out"
      fi
    done
  done
done
if [ "$found" -eq 0 ]; then
  echo "fuzz: no crash and no hang found"
else
  echo "fuzz: $found crash or hang inputs found; minimised copies in $minimised" >&2
  exit 1
fi
