#!/usr/bin/env bash
# Makes docs/screenshot.png: the real xboard, under Xvfb, in the middle of a game between
# Tarnwick (white) and fairymax (black). Tarnwick is built and installed into a scratch prefix
# first, so the picture shows the engine and the logo as they are installed.
# Usage: docs/screenshot.sh [OUTPUT.png]   (default docs/screenshot.png)
# Installs what it needs (xboard, fairymax, xvfb, ImageMagick, xwininfo) through tools/install-deps.sh.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$repo/docs/screenshot.png}")
seconds=${SCREENSHOT_SECONDS:-25} # how far into the game the picture is taken

"$repo/tools/install-deps.sh" imagemagick x11-utils
export PATH=$PATH:/usr/games

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
make -C "$repo" release >/dev/null
cmake --install "$repo/build/release" --prefix "$scratch/prefix" >/dev/null
engine=$scratch/prefix/games/tarnwick
logos=$scratch/prefix/share/games/plugins/logos
mkdir -p "$scratch/home"

# Runs inside xvfb-run: starts the match, waits, and captures xboard's window. Exits 3 when
# the game was already over at that moment (the engine's moves are drawn by the clock, and a
# quick mate now and then ends a game early), so that the caller tries again.
cat >"$scratch/capture.sh" <<EOF
#!/usr/bin/env bash
HOME=$scratch/home xboard -fcp $engine -fd $scratch -scp fairymax -sd $scratch \\
  -secondComputerString "" -mg 1 -tc 2 -inc 0 -size medium \\
  -logoSize 100 -autoLogo true -logoDir $logos -secondLogo /usr/share/games/plugins/logos/fairymax.png \\
  -saveSettingsOnExit false -popupExitMessage false \\
  -debug -nameOfDebugFile $scratch/xboard.debug -engineDebugOutput 1 >$scratch/xboard.out 2>&1 &
xboard=\$!
sleep $seconds
window=\$(xwininfo -root -children | awk '/ vs\. / { print \$1; exit }')
status=0
if [ -z "\$window" ]; then
  echo "screenshot: xboard's window did not appear" >&2
  status=1
elif grep -q '>first : result' $scratch/xboard.debug; then
  status=3
else
  import -window "\$window" "$scratch/shot.png"
fi
kill \$xboard
wait \$xboard 2>/dev/null || true
exit \$status
EOF
chmod +x "$scratch/capture.sh"

for attempt in 1 2 3 4 5; do
  status=0
  xvfb-run -a -s "-screen 0 1024x768x24" "$scratch/capture.sh" || status=$?
  [ "$status" -eq 3 ] || break
  echo "screenshot: the game was over before the picture, attempt $attempt; trying again"
done
[ "$status" -eq 0 ] && [ -s "$scratch/shot.png" ] || { echo "screenshot: failed" >&2; exit 1; }
cp "$scratch/shot.png" "$output"
echo "screenshot: wrote $output"
