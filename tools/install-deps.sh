#!/usr/bin/env bash
# Installs, through apt-get, whatever the build and the test suite need and this machine lacks.
# Says what it installs; uses sudo when not run as root.
#   tools/install-deps.sh [PACKAGE...]  all of it, and the Debian packages named
#   tools/install-deps.sh --browser     only what the browser build needs (make web)
set -euo pipefail

# Debian package, and the file whose presence shows it is installed.
needed=(
  "g++:/usr/bin/g++"
  "clang:/usr/bin/clang++"
  "cmake:/usr/bin/cmake"
  "make:/usr/bin/make"
  "libgtest-dev:/usr/include/gtest/gtest.h"
  "libgmock-dev:/usr/include/gmock/gmock.h"
  "libbenchmark-dev:/usr/include/benchmark/benchmark.h"
  "valgrind:/usr/bin/valgrind"
  "xboard:/usr/games/xboard"
  "fairymax:/usr/games/fairymax"
  "polyglot:/usr/games/polyglot"
  "xvfb:/usr/bin/xvfb-run"
  "xauth:/usr/bin/xauth"
  "man-db:/usr/bin/man"
  "groff-base:/usr/bin/groff"
  "time:/usr/bin/time"
  "procps:/usr/bin/ps"
  "dpkg-dev:/usr/bin/dpkg-shlibdeps"
  "file:/usr/bin/file"
  "lintian:/usr/bin/lintian"
  "g++-mingw-w64-x86-64-posix:/usr/bin/x86_64-w64-mingw32-g++-posix"
  "wine:/usr/bin/wine"
  "wine64:/usr/lib/wine/wine64"
)
# The browser build (make web): CMake, emscripten with Debian's acorn, which its own scripts
# need, node and npm (a node of another packaging with its own npm will do; npm installs the
# page's board and rules), and python3 for the static file server of make web-run.
browser=(
  "cmake:/usr/bin/cmake"
  "make:/usr/bin/make"
  "emscripten:/usr/bin/em++"
  "node-acorn:/usr/share/nodejs/acorn/package.json"
  "nodejs:/usr/bin/node"
  "npm:/usr/bin/npm"
  "python3:/usr/bin/python3"
)
# The browser build and its tests: chromium besides. Where these cannot be installed, the rest
# is installed all the same and the web tests are reported as skipped.
web=("${browser[@]}" "chromium:/usr/bin/chromium")
browserOnly=false
if [ "${1-}" = "--browser" ]; then
  browserOnly=true
  needed=()
  web=("${browser[@]}")
  shift
fi
extra=("$@")

# Appends to the array named $1 the packages of the entries that follow whose file is missing.
missingOf() {
  local -n list=$1
  shift
  local entry
  for entry in "$@"; do
    [ -e "${entry#*:}" ] || list+=("${entry%%:*}")
  done
}
missing=()
if [ ${#needed[@]} -gt 0 ]; then missingOf missing "${needed[@]}"; fi
for package in "${extra[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
missingWeb=()
missingOf missingWeb "${web[@]}"

if [ ${#missing[@]} -eq 0 ] && [ ${#missingWeb[@]} -eq 0 ]; then
  echo "install-deps: everything needed is installed"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#missingWeb[@]} -gt 0 ]; then
  echo "install-deps: installing ${missingWeb[*]} (the browser build)"
  if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missingWeb[@]}"; then
    if $browserOnly; then
      echo "install-deps: ${missingWeb[*]} could not be installed: the browser build needs them" >&2
      exit 1
    fi
    echo "install-deps: ${missingWeb[*]} could not be installed: the web tests will be reported as skipped"
  fi
fi
