#!/usr/bin/env bash
# The Wine of a test run: `start` makes the run's own prefix (once; later runs reuse it) and
# starts one wineserver with Wine's background programs, all with their standard streams on
# /dev/null, so that none of them holds a pipe of a test; `stop` ends that wineserver and what
# it runs when the tests are done.
# Usage: wine-prefix.sh start|stop PREFIX
# Exit status: 0 done, 1 failed.
set -uo pipefail

action=${1:?start or stop}
export WINEPREFIX=${2:?prefix directory}
export WINEDEBUG=-all
# No Mono or Gecko installer: console programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

case $action in
  start)
    wineserver -k </dev/null >/dev/null 2>&1  # a server left behind by an interrupted run
    mkdir -p "$WINEPREFIX"
    # A persistent server, so that every engine of the run meets the same one instead of each
    # starting its own and waiting for it to come up.
    wineserver -p </dev/null >/dev/null 2>&1 || { echo "FAIL: wineserver did not start"; exit 1; }
    if ! wineboot -i </dev/null >/dev/null 2>&1; then
      echo "FAIL: wineboot could not set up the prefix $WINEPREFIX"
      exit 1
    fi
    [ -d "$WINEPREFIX/drive_c/windows/system32" ] || { echo "FAIL: no prefix at $WINEPREFIX"; exit 1; }
    echo "Wine prefix ready at $WINEPREFIX ($(wine --version 2>/dev/null))"
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    echo "wineserver for $WINEPREFIX ended"
    ;;
  *)
    echo "usage: wine-prefix.sh start|stop PREFIX"
    exit 1
    ;;
esac
