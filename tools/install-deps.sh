#!/usr/bin/env bash
# Installs, through apt-get, whatever the build and the test suite need and this machine lacks.
# Says what it installs; uses sudo when not run as root.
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
)
extra=("$@")

missing=()
for entry in "${needed[@]}"; do
  package=${entry%%:*}
  file=${entry#*:}
  [ -e "$file" ] || missing+=("$package")
done
for package in "${extra[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything needed is installed"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
