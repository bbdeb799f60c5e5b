#!/usr/bin/env bash
# The Windows release archive as a user unpacks it: exactly tarnwick.exe, tarnwick-uci.exe,
# README.txt and LICENSE.txt in one folder; both programs 64-bit Windows console programs,
# stripped, importing system DLLs only (no MinGW runtime DLL has to sit beside them); the text
# in CRLF lines, naming both programs and the GUIs it explains; the licence the project's
# LICENSE, in CRLF lines too.
# Usage: windows-package-check.sh ZIP OBJDUMP WORK_DIR SOURCE_DIR
# Exit status: 0 passed, 1 failed.
set -uo pipefail

zip=${1:?release archive}
objdump=${2:?x86_64-w64-mingw32-objdump}
work=${3:?work directory}
source_dir=${4:?source directory}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
failures=0

[ -f "$zip" ] || { echo "FAIL: no archive at $zip"; exit 1; }
zip=$(realpath "$zip")
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$zip") || { echo "FAIL: $zip does not unpack"; exit 1; }

folder=$(basename "$zip" .zip)
expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/tarnwick-uci.exe" "$folder/tarnwick.exe")
found=$(cd "$work" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the archive holds $(echo "$found" | tr '\n' ' ')instead of $(echo "$expected" | tr '\n' ' ')"

# DLLs that every 64-bit Windows has.
system_dll='^(kernel32|msvcrt|ucrtbase|advapi32|user32|ws2_32|shell32|ole32|bcrypt|ntdll|api-ms-win-.*)\.dll$'
for program in tarnwick.exe tarnwick-uci.exe; do
  exe=$work/$folder/$program
  [ -f "$exe" ] || continue
  # Read whole before grep: an early grep -q would end objdump with SIGPIPE.
  headers=$("$objdump" -f -p "$exe")
  grep -q 'file format pei-x86-64' <<<"$headers" || fail "$program is no 64-bit Windows program"
  grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || fail "$program is no console program"
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  [ -n "$dlls" ] || fail "$program lists no DLL it imports"
  for dll in $dlls; do
    echo "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$system_dll" ||
      fail "$program needs $dll, which Windows does not have"
  done
  grep -q '^no symbols' <<<"$("$objdump" -t "$exe")" || fail "$program is not stripped"
  if grep -q '\.debug' <<<"$("$objdump" -h "$exe")"; then fail "$program carries debug sections"; fi
  echo "$program: $(wc -c <"$exe") bytes, imports $(echo $dlls)"
done

text=$work/$folder/README.txt
if [ -f "$text" ]; then
  lines=$(wc -l <"$text")
  crlf=$(grep -c $'\r$' "$text")
  [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "README.txt has $crlf CRLF lines of $lines"
  for name in tarnwick.exe tarnwick-uci.exe WinBoard Arena "Cute Chess" Banksia UCI -fcp; do
    grep -q -- "$name" "$text" || fail "README.txt does not mention $name"
  done
fi

licence=$work/$folder/LICENSE.txt
if [ -f "$licence" ]; then
  cmp -s <(tr -d '\r' <"$licence") "$source_dir/LICENSE" || fail "LICENSE.txt is not the project's LICENSE"
  lines=$(wc -l <"$licence")
  crlf=$(grep -c $'\r$' "$licence")
  [ "$crlf" -eq "$lines" ] || fail "LICENSE.txt has $crlf CRLF lines of $lines"
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "PASS: $folder.zip holds both programs, self-contained, the text for Windows users and the licence"
