# Helpers the screenshot scripts share (sourced, not run).

# wait_for SECONDS COMMAND...: runs the command every tenth of a second until
# it succeeds (0) or the time is up (1).
wait_for() {
  local t=$(( $1 * 10 )); shift
  while [ $t -gt 0 ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; t=$((t - 1)); done
  return 1
}

# box WINDOW...: the screen's frame around the windows with a margin of 10
# pixels, as a crop geometry for ImageMagick (WxH+X+Y).
box() {
  local x1=100000 y1=100000 x2=0 y2=0 X Y WIDTH HEIGHT WINDOW SCREEN
  for w in "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    (( X < x1 )) && x1=$X; (( Y < y1 )) && y1=$Y
    (( X + WIDTH > x2 )) && x2=$((X + WIDTH)); (( Y + HEIGHT > y2 )) && y2=$((Y + HEIGHT))
  done
  echo "$((x2 - x1 + 20))x$((y2 - y1 + 20))+$((x1 - 10))+$((y1 - 10))"
}

# need_tools NAME TOOL...: ends the script when one of the tools is missing.
need_tools() {
  local name=$1 tool; shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/deps.sh)" >&2; exit 1; }
  done
}

# start_session NAME [DISPLAY_NUMBER]: a work folder ($work), a private Xvfb
# (on the given display number, else on one Xvfb numbers itself, so it never
# takes one in use), a runtime folder and SDL's silent audio. At exit every
# process in $pids is ended and the work folder removed.
start_session() {
  local name=$1 number=${2:-}
  work=$(mktemp -d "/tmp/velmora-$name-XXXXXX")
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
  if [ -n "$number" ]; then
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=":$number"
    wait_for 10 xdotool getdisplaygeometry || { echo "$name: Xvfb did not start" >&2; exit 1; }
  else
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 10 test -s "$work/display" || { echo "$name: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
  fi
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export SDL_AUDIODRIVER=dummy
}
