#!/usr/bin/env bash
# Makes docs/web-screenshot.png: the page of make web in headless chromium, after an opening
# played on it by mouse clicks (tests/web/screenshot.mjs; puppeteer-core from tests/web's lock
# file drives Debian's chromium).
# Usage: docs/web-screenshot.sh [OUTPUT.png]   (default docs/web-screenshot.png)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$repo/docs/web-screenshot.png}")
make -C "$repo" web >/dev/null
(cd "$repo/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
TARNWICK_WEB_SITE="$repo/build/web" node "$repo/tests/web/screenshot.mjs" "$output"
