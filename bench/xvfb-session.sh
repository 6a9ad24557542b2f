# Sourced by the benchmarks that run the player under Xvfb: a work folder
# ($work, removed at exit with every process in $pids), wait_for, a private
# Xvfb display with SDL's dummy audio driver, the 60 s 192 kbit/s MP3 they
# play ($work/a.mp3), cpu_ticks and cpu_ns. Call start_xvfb_session NAME first.

wait_for() { # seconds, command...
  local t=$(( $1 * 100 )); shift
  while [ $t -gt 0 ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.01; t=$((t - 1)); done
  return 1
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The scheduler's own run time of a process's threads, in nanoseconds (exact,
# where the clock ticks of cpu_ticks only sample who ran at each tick).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }

start_xvfb_session() { # name of the benchmark (its work folder's prefix)
  local tool
  for tool in Xvfb xdotool ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: bash scripts/deps.sh" >&2; exit 1; }
  done
  work=$(mktemp -d "/tmp/velmora-$1-XXXXXX")
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
  exec 3>&-
  export DISPLAY=":$(head -n1 "$work/display")"
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export SDL_AUDIODRIVER=dummy
  unset QT_QPA_PLATFORM
  # 60 s of a tone with noise (enough movement for the spectrum), as a 192 kbit/s MP3.
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=60,aformat=channel_layouts=stereo" \
    -f lavfi -i "anoisesrc=d=60:a=0.1" -filter_complex amix=inputs=2 -ar 44100 \
    -c:a libmp3lame -b:a 192k "$work/a.mp3"
}
