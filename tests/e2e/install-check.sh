#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the installed tree the way a user meets
# it: the two programs in games/ and nothing else on PATH, man pages that render without
# warnings, xboard's plugin file and logo naming and showing the installed engine, and the
# licence beside them.
# Usage: install-check.sh BUILD_DIR SCRATCH_DIR SOURCE_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (a tool the check needs is missing).
set -uo pipefail

build=${1:?build directory}
scratch=${2:?scratch directory}
source_dir=${3:?source directory}
# shellcheck source=tests/e2e/checks.sh
. "$(dirname "$0")/checks.sh"
requireTools man groff

rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi

# Exactly these files, and so nothing in bin/.
expected=$(printf '%s\n' games/tarnwick games/tarnwick-uci share/doc/tarnwick/LICENSE share/games/plugins/logos/tarnwick.png \
  share/games/plugins/xboard/tarnwick.eng share/man/man6/tarnwick.6 share/man/man6/tarnwick-uci.6 | sort)
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the layout:
$(diff <(echo "$expected") <(echo "$installed"))"

engine=$prefix/games/tarnwick
feature='feature myname="Tarnwick 0.3.0" sigint=0 sigterm=0'
if [ -x "$engine" ]; then
  output=$(printf 'quit\n' | "$engine" 2>"$scratch/engine.stderr")
  status=$?
  [ "$status" -eq 0 ] || fail "the installed engine exited with $status on quit"
  [ "$output" = "$feature" ] || fail "the installed engine printed '$output' instead of the feature line"
  [ ! -s "$scratch/engine.stderr" ] || fail "the installed engine wrote to stderr: $(cat "$scratch/engine.stderr")"
else
  fail "$engine is not an executable file"
fi

uci_engine=$prefix/games/tarnwick-uci
if [ -x "$uci_engine" ]; then
  output=$("$uci_engine" --version 2>"$scratch/uci.stderr")
  # shellcheck disable=SC2015 # fail on either miss
  [ "$(head -1 <<<"$output")" = "Tarnwick 0.4.0" ] && grep -q "MIT License" <<<"$output" ||
    fail "the installed tarnwick-uci --version printed '$output'"
  [ ! -s "$scratch/uci.stderr" ] || fail "the installed tarnwick-uci wrote to stderr: $(cat "$scratch/uci.stderr")"
else
  fail "$uci_engine is not an executable file"
fi

uci_page=$prefix/share/man/man6/tarnwick-uci.6
if [ -f "$uci_page" ]; then
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$uci_page" >"$scratch/uci-man.txt" 2>"$scratch/uci-man.stderr" ||
    fail "man -l tarnwick-uci.6 failed"
  [ ! -s "$scratch/uci-man.stderr" ] || fail "man -l tarnwick-uci.6 warned: $(cat "$scratch/uci-man.stderr")"
  groff -ww -z -man "$uci_page" 2>"$scratch/uci-groff.stderr" || fail "groff failed on tarnwick-uci.6"
  [ ! -s "$scratch/uci-groff.stderr" ] || fail "groff warned on tarnwick-uci.6: $(cat "$scratch/uci-groff.stderr")"
  grep -q '^TARNWICK-UCI(6)' "$scratch/uci-man.txt" || fail "tarnwick-uci.6 has no TARNWICK-UCI(6) header"
else
  fail "no man page at $uci_page"
fi

page=$prefix/share/man/man6/tarnwick.6
if [ -f "$page" ]; then
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >"$scratch/man.txt" 2>"$scratch/man.stderr"
  status=$?
  [ "$status" -eq 0 ] || fail "man -l exited with $status"
  [ ! -s "$scratch/man.stderr" ] || fail "man -l warned: $(cat "$scratch/man.stderr")"
  groff -ww -z -man "$page" 2>"$scratch/groff.stderr" || fail "groff failed on the page"
  [ ! -s "$scratch/groff.stderr" ] || fail "groff warned: $(cat "$scratch/groff.stderr")"
  grep -q '^TARNWICK(6)' "$scratch/man.txt" || fail "the rendered page has no TARNWICK(6) header"
  # Every command the engine lists in its help text has an entry of its own in the page.
  if [ -x "$engine" ]; then
    for command in $(printf 'help\nquit\n' | "$engine" | tail -n +2); do
      grep -qE "^       $command( |$)" "$scratch/man.txt" || fail "the man page has no entry for '$command'"
    done
  fi
else
  fail "no man page at $page"
fi

# Both pages document every option that both programs list in --help.
for program in "$engine" "$uci_engine"; do
  [ -x "$program" ] || continue
  for option in $("$program" --help | grep -oE '^  --[a-z-]+'); do
    for text in "$scratch/man.txt" "$scratch/uci-man.txt"; do
      [ -f "$text" ] || continue
      grep -qE "^       $option( |$)" "$text" || fail "$(basename "$text") has no entry for $option"
    done
  done
done

eng=$prefix/share/games/plugins/xboard/tarnwick.eng
if [ -f "$eng" ]; then
  wanted=$(printf 'plugin spec 0.0\n%s\nchess' "$engine")
  [ "$(cat "$eng")" = "$wanted" ] || fail "tarnwick.eng is not the three plugin lines naming $engine:
$(cat "$eng")"
fi

logo=$prefix/share/games/plugins/logos/tarnwick.png
if [ -f "$logo" ]; then
  # PNG signature, then the IHDR chunk with width and height as 32-bit big-endian numbers.
  header=$(od -An -tx1 -N24 "$logo" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "tarnwick.png is not a PNG file"
  [ "${header:24:8}" = 49484452 ] || fail "tarnwick.png does not start with its IHDR chunk"
  size="$((16#${header:32:8}))x$((16#${header:40:8}))"
  [ "$size" = 100x50 ] || fail "tarnwick.png is $size, xboard's logos are 100x50"
fi

cmp -s "$prefix/share/doc/tarnwick/LICENSE" "$source_dir/LICENSE" || fail "the installed LICENSE is not the project's"

# A package build stages the tree with DESTDIR; the plugin file must still name the final path.
if DESTDIR=$scratch/stage cmake --install "$build" --prefix /usr >>"$scratch/install.log" 2>&1; then
  staged=$scratch/stage/usr/share/games/plugins/xboard/tarnwick.eng
  [ "$(sed -n 2p "$staged" 2>/dev/null)" = /usr/games/tarnwick ] ||
    fail "with DESTDIR the plugin file names '$(sed -n 2p "$staged" 2>/dev/null)' instead of /usr/games/tarnwick"
  [ -x "$scratch/stage/usr/games/tarnwick" ] || fail "with DESTDIR the engine is not under the stage"
  [ -x "$scratch/stage/usr/games/tarnwick-uci" ] || fail "with DESTDIR tarnwick-uci is not under the stage"
else
  fail "cmake --install with DESTDIR failed"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; the installed tree is in $prefix"
  exit 1
fi
echo "installed tree complete: $(echo "$installed" | tr '\n' ' ')"
