#!/bin/sh
# Makes the README's picture of a page, docs/hashprobe-view.png, with the same
# headless Chromium the page tests use:
#   view/screenshot.sh [BUILD-FOLDER]      (default: build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
browser=$(command -v chromium || command -v chromium-browser || command -v google-chrome) || {
  echo "screenshot.sh: no chromium found" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seventeen slots and fifteen words: clusters at slots 6 and 8, and the word
# "walk" (step 13) probing five times before it finds a free slot.
printf '17\ncat act tac dog god hash probe table slot word key home walk step five\n' |
  "$build/hashprobe" | "$build/view/hashprobe-view" -o "$work/table.html"

sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
mkdir -p docs
# shellcheck disable=SC2086
"$browser" --headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --disable-dev-shm-usage --user-data-dir="$work/profile" --hide-scrollbars \
  --window-size=1280,1560 --virtual-time-budget=5000 \
  --screenshot="$PWD/docs/hashprobe-view.png" "file://$work/table.html#step=13" 2>/dev/null
echo "wrote docs/hashprobe-view.png"
