#!/usr/bin/env bash
# Global hot keys under a private Xvfb display (no window manager):
#  1. latency: PRESSES presses through XTest, from the X server's key event
#     to the action (hotkey_latency);
#  2. idle CPU share of one core with the keys grabbed and nothing playing,
#     over SECONDS seconds after a settle time: the player with its title
#     still (velmora-songbar-moves-1) and with the default scrolling title
#     (velmora-songbar-moves-0), beside
#     Audacious and Qmmp idle in the same session (where installed:
#     `bash scripts/deps.sh --bench`). A player's process only, not the X server.
#   bench/hotkeys/run.sh [BUILD_DIR] [PRESSES] [SECONDS]   (build/release, 200, 30)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build/release}" && pwd)
presses=${2:-200}
seconds=${3:-30}
settle=3
bench=$build/bench/hotkeys/hotkey_latency
player=$build/src/app/velmora
[ -x "$bench" ] && [ -x "$player" ] || { echo "build $build first (targets hotkey_latency velmora)" >&2; exit 1; }
source bench/xvfb-session.sh
start_xvfb_session hotkeys

"$bench" "$presses"

ticks=$(getconf CLK_TCK)
idle_share() { # name, command...
  local name=$1 pid c0 c1 t0 t1; shift
  HOME="$work/home-$name" "$@" > "$work/$name.log" 2>&1 &
  pid=$!
  pids+=($pid)
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "$name: did not keep running (see its log)"; return; }
  c0=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
  awk -v n="$name" -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$ticks" \
    'BEGIN { printf "idle %-32s %.3f %% of a core (%d ticks of 1/%d s)\n", n, (b - a) / hz / (e - s) * 100, b - a, hz }'
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
for moves in 1 0; do
  dir="$work/velmora-$moves"
  mkdir -p "$dir" "$work/home-velmora-songbar-moves-$moves"
  cp "$player" "$dir/"
  printf '[General]\nSongBar Moves=%s\n' "$moves" > "$dir/config.ini"
  idle_share "velmora-songbar-moves-$moves" "$dir/velmora"
done
for peer in audacious qmmp; do
  mkdir -p "$work/home-$peer"
  if command -v "$peer" >/dev/null; then idle_share "$peer" "$peer"; else echo "idle $peer: not installed"; fi
done
