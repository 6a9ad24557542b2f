#!/usr/bin/env bash
# Start-up time, resident memory and CPU while playing, for one or more builds
# of the player side by side in one run (e.g. before and after a change):
#  - start-up: from starting the program to its main window being shown
#    (median of RUNS starts from an empty program folder);
#  - resident memory (VmRSS) with the window shown and idle, then while playing
#    a 192 kbit/s MP3 with the spectrum;
#  - CPU share of one core while playing, over SECONDS seconds.
# Usage: bench/startup/run.sh [RUNS] [SECONDS] BUILD_DIR [BUILD_DIR...]
# Runs under a private Xvfb with SDL's dummy audio driver.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:?usage: run.sh RUNS SECONDS BUILD_DIR...}
seconds=${2:?usage: run.sh RUNS SECONDS BUILD_DIR...}
shift 2
[ $# -gt 0 ] || { echo "usage: run.sh RUNS SECONDS BUILD_DIR..." >&2; exit 2; }
source bench/xvfb-session.sh
start_xvfb_session startup

ticks=$(getconf CLK_TCK)
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
now() { date +%s.%N; }

# Starts the build's program from an empty folder; sets $pid, $win and
# $shown_ms (milliseconds until the main window is shown).
start() {
  local build=$1 t0 t1
  rm -rf "$work/program"
  mkdir "$work/program"
  cp "$build/src/app/velmora" "$work/program/"
  t0=$(now)
  "$work/program/velmora" "$work/a.mp3" > "$work/velmora.log" 2>&1 &
  pid=$!
  pids+=($pid)
  main_window() { xdotool search --all --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -n1; }
  has_window() { [ -n "$(main_window)" ]; }
  wait_for 20 has_window || { echo "no window from $build" >&2; cat "$work/velmora.log" >&2; exit 1; }
  t1=$(now)
  win=$(main_window)
  shown_ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-36s %12s %14s %14s %12s\n' build "start (ms)" "RSS idle (MiB)" "RSS play (MiB)" "CPU play %"
for build in "$@"; do
  build=$(cd "$build" && pwd)
  [ -x "$build/src/app/velmora" ] || { echo "build $build first (target velmora)" >&2; exit 1; }
  times=()
  for _ in $(seq "$runs"); do
    start "$build"
    times+=("$shown_ms")
    stop "$pid"
  done
  startup=$(printf '%s\n' "${times[@]}" | median)
  start "$build"
  sleep 2
  idle=$(rss_kib "$pid")
  # The play button (the first row of the list is selected at start).
  xdotool mousemove --window "$win" 97 130 click 1
  sleep 2
  c0=$(cpu_ticks "$pid"); t0=$(now)
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); t1=$(now)
  play=$(rss_kib "$pid")
  stop "$pid"
  cpu=$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$ticks" \
    'BEGIN { printf "%.2f", (b - a) / hz / (e - s) * 100 }')
  printf '%-36s %12s %14.1f %14.1f %12s\n' "$(printf %s "$build" | tail -c 36)" "$startup" \
    "$(awk -v k="$idle" 'BEGIN { print k / 1024 }')" "$(awk -v k="$play" 'BEGIN { print k / 1024 }')" "$cpu"
done
