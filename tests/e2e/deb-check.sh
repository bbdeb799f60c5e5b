#!/usr/bin/env bash
# Makes the Debian package with `make deb` in a scratch build and checks it the way a user and
# Debian's tools meet it: its fields and file list, the unpacked tree, the unpacked programs
# answering as the built ones do, and lintian.
# Usage: deb-check.sh SOURCE_DIR SCRATCH_DIR VERSION
# Exit status: 0 passed, 1 failed, 77 skipped (a tool the check needs is missing).
set -uo pipefail

source_dir=${1:?source directory}
scratch=${2:?scratch directory}
version=${3:?project version}
# shellcheck source=tests/e2e/checks.sh
. "$(dirname "$0")/checks.sh"
requireTools cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file gzip lintian man

rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build
if ! make -C "$source_dir" deb BUILD="$build" JOBS=2 >"$scratch/make.log" 2>&1; then
  cat "$scratch/make.log"
  echo "FAIL: make deb failed"
  exit 1
fi
architecture=$(dpkg --print-architecture)
deb=$build/deb/tarnwick_${version}-1_${architecture}.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: make deb made no $deb: $(ls "$build/deb")"
  exit 1
fi

# The control fields; the dependencies are those dpkg-shlibdeps found in the binaries.
field() { dpkg-deb --field "$deb" "$1"; }
for expected in "Package=tarnwick" "Version=${version}-1" "Architecture=$architecture" "Section=games" \
  "Priority=optional"; do
  name=${expected%%=*}
  [ "$(field "$name")" = "${expected#*=}" ] || fail "field $name is '$(field "$name")', not '${expected#*=}'"
done
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ ", $depends" == *", $library (>= "* ]] || fail "Depends ('$depends') lacks a versioned $library"
done
[[ "$(field Description)" == "chess engine for xboard and UCI GUIs"* ]] ||
  fail "the description starts '$(field Description | head -1)'"
[[ "$(field Description)" == *Chess960* ]] || fail "the description does not name Chess960"

# Exactly these files, owned by root, programs executable and the rest read-only.
# The README's pages (docs/*.md) and their pictures (docs/*.png) lie beside it; LICENSE, which
# it links to, is a link to the copyright file.
doc_pages=()
for page in "$source_dir"/docs/*.md "$source_dir"/docs/*.png; do
  doc_pages+=("-rw-r--r-- root/root ./usr/share/doc/tarnwick/docs/${page##*/}")
done
expected=$(printf '%s\n' \
  "-rwxr-xr-x root/root ./usr/games/tarnwick" \
  "-rwxr-xr-x root/root ./usr/games/tarnwick-uci" \
  "-rw-r--r-- root/root ./usr/share/doc/tarnwick/README.md" \
  "-rw-r--r-- root/root ./usr/share/doc/tarnwick/NEWS.md" \
  "lrwxrwxrwx root/root ./usr/share/doc/tarnwick/LICENSE" \
  "-rw-r--r-- root/root ./usr/share/doc/tarnwick/changelog.Debian.gz" \
  "-rw-r--r-- root/root ./usr/share/doc/tarnwick/copyright" \
  "-rw-r--r-- root/root ./usr/share/games/plugins/logos/tarnwick.png" \
  "-rw-r--r-- root/root ./usr/share/games/plugins/xboard/tarnwick.eng" \
  "-rw-r--r-- root/root ./usr/share/man/man6/tarnwick-uci.6.gz" \
  "-rw-r--r-- root/root ./usr/share/man/man6/tarnwick.6.gz" \
  "${doc_pages[@]}" | sort)
contents=$(dpkg-deb --contents "$deb" | grep -v '^d' | awk '{print $1, $2, $6}' | sort)
[ "$contents" = "$expected" ] || fail "the package's files differ from the layout:
$(diff <(echo "$expected") <(echo "$contents"))"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
[ "$(sed -n 2p "$root/usr/share/games/plugins/xboard/tarnwick.eng")" = /usr/games/tarnwick ] ||
  fail "the plugin file does not name /usr/games/tarnwick"
cmp -s "$root/usr/share/doc/tarnwick/README.md" "$source_dir/README.md" || fail "the packaged README differs"
cmp -s "$root/usr/share/doc/tarnwick/NEWS.md" "$source_dir/NEWS.md" || fail "the packaged NEWS.md differs"
[ "$(readlink "$root/usr/share/doc/tarnwick/LICENSE")" = copyright ] ||
  fail "LICENSE is not a link to the copyright file"
# Every relative link of a shipped page leads to a file of the package (links to other hosts
# and to a heading of the same page aside).
docdir=$root/usr/share/doc/tarnwick
while IFS= read -r page; do
  while IFS= read -r target; do
    target=${target%%#*}
    if [ -z "$target" ] || [[ $target == *:* ]]; then continue; fi
    resolved=$(realpath -m "$(dirname "$page")/$target")
    # shellcheck disable=SC2015 # fail on either miss
    [[ $resolved == "$root"/* ]] && [ -e "$resolved" ] ||
      fail "${page#"$root"} links to $target, which is not in the package"
  done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//')
done < <(find "$docdir" -name '*.md')
# The copyright file in Debian's machine-readable format: every file the project's, under the
# MIT licence, whose text is LICENSE's.
copyright=$root/usr/share/doc/tarnwick/copyright
# shellcheck disable=SC2015 # fail on either miss
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
  grep -q '^Copyright: 2026 the Tarnwick developers$' "$copyright" &&
  [ "$(grep -c '^License: MIT$' "$copyright")" -eq 2 ] ||
  fail "the copyright file does not name the project's copyright and the MIT licence in Debian's format"
# The stand-alone paragraph "License: MIT" holds the text, a space before each line, " ." for
# an empty one.
licence_text=$(awk 'text { print } previous == "" && $0 == "License: MIT" { text = 1 } { previous = $0 }' \
  "$copyright" | sed 's/^ //; s/^\.$//')
[ "$licence_text" = "$(sed -n '/^Permission/,$p' "$source_dir/LICENSE")" ] ||
  fail "the copyright file's licence text is not LICENSE's:
$(diff <(sed -n '/^Permission/,$p' "$source_dir/LICENSE") <(echo "$licence_text"))"
changelog_version=$(dpkg-parsechangelog -l "$root/usr/share/doc/tarnwick/changelog.Debian.gz" -S Version 2>&1)
[ "$changelog_version" = "${version}-1" ] || fail "changelog.Debian.gz is for '$changelog_version'"
for page in tarnwick tarnwick-uci; do
  file=$root/usr/share/man/man6/$page.6.gz
  gzip -t "$file" || fail "$page.6.gz is not gzip data"
  cmp -s <(gzip -dc "$file") "$source_dir/docs/$page.6" || fail "$page.6.gz is not docs/$page.6"
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" >/dev/null 2>"$scratch/man.stderr" ||
    fail "man -l $page.6.gz failed"
  [ ! -s "$scratch/man.stderr" ] || fail "man -l $page.6.gz warned: $(cat "$scratch/man.stderr")"
done

# The unpacked (stripped) programs answer every case as the built ones do, byte for byte: with
# a frozen clock, so that both choose their moves from the same seconds.
answers() {
  local program=$1 input=$2
  shift 2
  # The program's own status: printf may die of SIGPIPE when the program reads nothing (--help).
  printf '%s' "$input" | "$program" "$@" 2>&1
  echo "exit status ${PIPESTATUS[1]}"
}
xboard_dialogue=$'e2e4\nd2d4\nprint\nhelp\nquit\n'
uci_dialogue=$'uci\nisready\nposition startpos moves e2e4\ngo\nd\nquit\n'
for program in tarnwick tarnwick-uci; do
  built=$build/release/$program
  unpacked=$root/usr/games/$program
  dialogue=$xboard_dialogue
  [ "$program" = tarnwick-uci ] && dialogue=$uci_dialogue
  [ "$(answers "$unpacked" $'isready\nquit\n')" = "$(answers "$built" $'isready\nquit\n')" ] ||
    fail "unpacked $program starts differently without options"
  for arguments in "--frozen-clock 1767225600" "--frozen-clock=7" "--help" "--version" "--bogus" \
    "--frozen-clock soon"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    theirs=$(answers "$built" "$dialogue" $arguments)
    # shellcheck disable=SC2086
    ours=$(answers "$unpacked" "$dialogue" $arguments)
    # shellcheck disable=SC2015 # fail on either miss
    [ -n "$theirs" ] && [ "$ours" = "$theirs" ] || fail "unpacked $program $arguments answers differently:
$(diff <(echo "$theirs") <(echo "$ours"))"
  done
  # shellcheck disable=SC2015 # fail on either miss
  [ "$("$unpacked" --version | head -1)" = "Tarnwick $version" ] && "$unpacked" --version | grep -q "MIT License" ||
    fail "unpacked $program --version: $("$unpacked" --version)"
done

# lintian: no error, and no warning about the copyright file or the licence.
lintian --no-tag-display-limit "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian.stderr"
errors=$(grep '^E: ' "$scratch/lintian.txt")
[ -z "$errors" ] || fail "lintian reports errors:
$errors"
licence_warnings=$(grep '^W: ' "$scratch/lintian.txt" | grep -iE 'copyright|licen[cs]e|dep5')
[ -z "$licence_warnings" ] || fail "lintian warns about the copyright file:
$licence_warnings"
warnings=$(grep '^W: ' "$scratch/lintian.txt" | sed 's/^W: tarnwick[^:]*: //' | tr '\n' ';' | sed 's/;$//; s/;/; /g')

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; the package is $deb, unpacked in $root"
  exit 1
fi
echo "$(basename "$deb") checked: $(echo "$contents" | wc -l) files, Depends: $depends;" \
  "lintian warnings: ${warnings:-none}"
