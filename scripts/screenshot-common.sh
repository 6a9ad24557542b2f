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
