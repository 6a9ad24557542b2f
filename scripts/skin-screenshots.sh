#!/usr/bin/env bash
# Makes docs/skin-built-in.png and docs/skin-light-hue-shift.png: the main
# window, the playlist, the equalizer and the options window on a virtual
# display of its own (Xvfb), once in the built-in skin and once in the
# shipped light skin with a hue shift of 120.
#   scripts/skin-screenshots.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
[ -x "$build/src/app/velmora" ] || { echo "skin-screenshots: no $build/src/app/velmora" >&2; exit 1; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skin-screenshots: $tool is missing (scripts/deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/velmora-skin-shots-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
wait_for() {
  local t=$(( $1 * 10 )); shift
  while [ $t -gt 0 ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; t=$((t - 1)); done
  return 1
}
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || { echo "skin-screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy

shoot() { # skin hue out
  local program="$work/program-$3"
  mkdir -p "$program/Skins"
  cp "$build/src/app/velmora" "$program/"
  cp -r resources/skins/Light "$program/Skins/"
  printf '[General]\nTop=20\nLeft=20\n[Playlist]\nVisible=1\nTop=20\nLeft=430\nWidth=400\nHeight=173\n[EQGen]\nVisible=1\n[Options]\nLoadSkins=%s\nHue=%s\n' \
    "$1" "$2" > "$program/config.ini"
  "$program/velmora" > "$work/velmora.log" 2>&1 &
  local velmora=$!
  pids+=($velmora)
  main_up() { [ -n "$(xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' 2>/dev/null)" ]; }
  wait_for 20 main_up || { echo "skin-screenshots: the program did not show" >&2; cat "$work/velmora.log" >&2; exit 1; }
  sleep 1
  xdotool mousemove 47 31 click 1 # "Options"
  sleep 1
  import -window root png:- | convert png:- -crop 850x520+10+10 +repage "$3"
  kill "$velmora"; wait "$velmora" 2>/dev/null || true
  echo "skin-screenshots: wrote $3"
}
shoot "WMP11 (internal)" 0 docs/skin-built-in.png
shoot Light 120 docs/skin-light-hue-shift.png
