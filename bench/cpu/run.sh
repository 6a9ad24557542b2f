#!/usr/bin/env bash
# CPU share of one core of the player, idle and playing, beside its peers, in
# one run under a private Xvfb display:
#  1. idle: the main window shown, nothing played, with the default settings
#     (a scrolling title, which rests while nothing plays) and with the title
#     still ("SongBar Moves" 1);
#  2. playing a 192 kbit/s MP3 with the spectrum (the default visual), the
#     title scrolling 2 pixels every 33 ms or still; the ratio to mpv also
#     from three pairs of runs back to back.
# Beside them: a bare Qt program with a window and an empty 33 ms timer (the
# floor under any Qt window that moves something 30 times a second), and a
# program on plain xcb that sends only the title's steps (the floor under any
# X11 program that moves a title 30 times a second).
# Every player gets the same audio output: SDL's dummy driver (mpv through its
# SDL output, --ao=sdl); mpv is also run with --ao=null for reference. mpv
# plays without a window (its usual audio-only mode); Audacious, where
# installed, runs with its default interface and visual.
# CPU = the run time of the process's threads (/proc/PID/task/*/schedstat,
# the scheduler's exact figure) / wall time, over SECONDS seconds after a
# settle time, for the player's process only (not the X server). The clock
# ticks of /proc/PID/stat only sample which thread ran at each tick, which
# for threads that run briefly 30 - 40 times a second is off by a third.
# Our playing case with the scrolling title is also split per thread (main,
# SDL's device thread, the engine's update thread, Qt's X reader, ...).
# Usage: bench/cpu/run.sh [BUILD_DIR] [SECONDS]   (default build/release, 20)
# Peers: `bash scripts/deps.sh --bench` installs mpv.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build/release}" && pwd)
seconds=${2:-20}
settle=3
player=$build/src/app/velmora
[ -x "$player" ] || { echo "build $build first (target velmora)" >&2; exit 1; }
source bench/xvfb-session.sh
start_xvfb_session cpu

# CPU share (percent of one core) of a running process over $seconds.
measure() {
  local pid=$1 c0 c1 t0 t1
  c0=$(cpu_ns "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_ns "$pid"); t1=$(date +%s.%N)
  awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" \
    'BEGIN { printf "%.2f", (b - a) / 1e9 / (e - s) * 100 }'
}
# The same per thread ("main", else the thread's name), into $work/threads.
measure_threads() {
  local pid=$1 t0 t1 task
  snapshot() {
    for task in /proc/"$pid"/task/*; do
      local tid=${task##*/} name
      name=$(cat "$task/comm" 2>/dev/null) || continue
      [ "$tid" = "$pid" ] && name=main
      echo "$tid $name $(awk '{ print $1 }' "$task/schedstat" 2>/dev/null)"
    done
  }
  snapshot > "$work/threads0"; t0=$(date +%s.%N)
  sleep "$seconds"
  snapshot > "$work/threads1"; t1=$(date +%s.%N)
  awk -v s="$t0" -v e="$t1" '
    NR == FNR { before[$1] = $3; next }
    ($1 in before) { d = ($3 - before[$1]) / 1e9 / (e - s) * 100; if (d > 0) printf "%s %.2f, ", $2, d }
  ' "$work/threads0" "$work/threads1" | sed 's/, $//' > "$work/threads"
  awk -v s="$t0" -v e="$t1" '
    NR == FNR { before[$1] = $3; next } ($1 in before) { sum += $3 - before[$1] }
    END { printf "%.2f", sum / 1e9 / (e - s) * 100 }' "$work/threads0" "$work/threads1"
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# Our player from an empty program folder; $1 "idle" or "play", $2 the title's
# motion mode (0 scroll, 1 still).
velmora_start() { # $1 "idle" or "play", $2 the title's motion mode; sets vpid
  rm -rf "$work/program"
  mkdir "$work/program"
  cp "$player" "$work/program/"
  printf '[General]\r\nSongBar Moves=%s\r\n' "${2:-0}" > "$work/program/config.ini"
  "$work/program/velmora" "$work/a.mp3" > "$work/velmora.log" 2>&1 &
  vpid=$!
  local win=""
  pids+=($vpid)
  main_window() { xdotool search --all --onlyvisible --pid "$vpid" --name '^Velmora$' 2>/dev/null | head -n1; }
  has_window() { [ -n "$(main_window)" ]; }
  wait_for 20 has_window || true
  win=$(main_window)
  [ -n "$win" ] || { echo "velmora showed no window" >&2; cat "$work/velmora.log" >&2; exit 1; }
  if [ "$1" = play ]; then
    # The play button (the first row of the list is selected at start).
    xdotool mousemove --window "$win" 97 130 click 1
  fi
}
velmora() {
  velmora_start "$@"
  sleep "$settle"
  if [ "$1" = play ] && [ "${2:-0}" = 0 ]; then
    measure_threads "$vpid" # the sum of its threads (those that lived through it)
  else
    measure "$vpid"
  fi
  stop "$vpid"
}

mpv_start() { # $1 "idle" or "play", $2 audio output; sets mpid
  if [ "$1" = idle ]; then
    mpv --no-config --idle=yes --force-window=yes --ao="$2" > "$work/mpv.log" 2>&1 &
  else
    mpv --no-config --no-video --ao="$2" "$work/a.mp3" > "$work/mpv.log" 2>&1 &
  fi
  mpid=$!
  pids+=($mpid)
}
mpv_run() {
  mpv_start "$@"
  sleep "$settle"
  measure "$mpid"
  stop "$mpid"
}

audacious_run() { # $1 "idle" or "play"; a fresh profile (default interface and visual)
  local pid
  export XDG_CONFIG_HOME="$work/aud-config"
  rm -rf "$XDG_CONFIG_HOME"
  if [ "$1" = idle ]; then
    audacious > "$work/audacious.log" 2>&1 &
  else
    audacious -p "$work/a.mp3" > "$work/audacious.log" 2>&1 &
  fi
  pid=$!
  pids+=($pid)
  sleep "$settle"
  measure "$pid"
  stop "$pid"
  unset XDG_CONFIG_HOME
}

echo "== CPU share of one core (percent; $seconds s each, Xvfb, SDL dummy audio)"
printf '%-44s %8s %8s\n' player idle playing
idle=$(velmora idle 0)
play=$(velmora play 0)
printf '%-44s %8s %8s\n' "velmora (spectrum, title scrolling)" "$idle" "$play"
threads=$(cat "$work/threads" 2>/dev/null || true)
printf '%-44s %8s %8s\n' "velmora (spectrum, title still)" "$(velmora idle 1)" "$(velmora play 1)"
# The same with the title and the visual painted through Qt's backing store,
# as on platforms other than X11.
printf '%-44s %8s %8s\n' "velmora (scrolling; VELMORA_QT_PAINTING=1)" \
  "$(VELMORA_QT_PAINTING=1 velmora idle 0)" "$(VELMORA_QT_PAINTING=1 velmora play 0)"
# A floor program of bench/cpu, idle: $1 its name, $2 what the table calls it.
floor_run() {
  local program=$build/bench/cpu/$1 pid
  [ -x "$program" ] || return 0
  "$program" > "$work/$1.log" 2>&1 &
  pid=$!
  pids+=($pid)
  sleep "$settle"
  printf '%-44s %8s %8s\n' "$2" "$(measure "$pid")" "-"
  stop "$pid"
}
floor_run qt_timer_floor "Qt: a window and an empty 33 ms timer"
floor_run xcb_scroll_floor "X11 without a toolkit: the title's steps"
mpv_sdl_play=""
if command -v mpv >/dev/null; then
  mi=$(mpv_run idle sdl)
  mpv_sdl_play=$(mpv_run play sdl)
  printf '%-44s %8s %8s\n' "mpv --ao=sdl (idle: --idle --force-window)" "$mi" "$mpv_sdl_play"
  printf '%-44s %8s %8s\n' "mpv --ao=null" "-" "$(mpv_run play null)"
else
  echo "mpv: not installed (bash scripts/deps.sh --bench)"
fi
if command -v audacious >/dev/null; then
  printf '%-44s %8s %8s\n' "audacious" "$(audacious_run idle)" "$(audacious_run play)"
fi
[ -n "$threads" ] && echo "velmora playing (title scrolling) per thread: $threads"
if [ -n "$mpv_sdl_play" ]; then
  awk -v o="$play" -v p="$mpv_sdl_play" \
    'BEGIN { if (p > 0) printf "playing ratio velmora / mpv --ao=sdl: %.2f\n", o / p }'
  # The figures above lie minutes apart, and a shared machine's speed drifts
  # in minutes: the ratio is also taken from pairs run back to back.
  pairs=""
  for _ in 1 2 3; do
    v=$(velmora play 0)
    m=$(mpv_run play sdl)
    pairs+="$(awk -v o="$v" -v p="$m" 'BEGIN { if (p > 0) printf "%.2f ", o / p }')"
  done
  echo "playing ratio velmora / mpv --ao=sdl, back-to-back pairs: $pairs"
  # And from the two playing side by side, measured over the same seconds:
  # whatever the machine does then, both see it.
  pairs=""
  for _ in 1 2 3; do
    velmora_start play 0
    mpv_start play sdl
    sleep "$settle"
    v0=$(cpu_ns "$vpid"); m0=$(cpu_ns "$mpid")
    sleep "$seconds"
    v1=$(cpu_ns "$vpid"); m1=$(cpu_ns "$mpid")
    pairs+="$(awk -v a="$v0" -v b="$v1" -v c="$m0" -v d="$m1" 'BEGIN { if (d > c) printf "%.2f ", (b - a) / (d - c) }')"
    stop "$vpid"
    stop "$mpid"
  done
  echo "playing ratio velmora / mpv --ao=sdl, side by side: $pairs"
fi
