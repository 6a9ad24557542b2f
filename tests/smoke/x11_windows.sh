#!/usr/bin/env bash
# The real program on an X server of its own (Xvfb), once with no window
# manager and once under openbox: the global hot keys pressed through XTest
# (xdotool), with another client holding one of them, and the windows dragged
# with the mouse so that they snap and move as a cluster.
#   tests/smoke/x11_windows.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: x11_windows.sh BUILD_DIR}" && pwd)
work=$(mktemp -d /tmp/velmora-x11-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
session=""
fail() {
  echo "x11_windows[$session]: FAIL: $*" >&2
  for f in "$work"/*/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done >&2
  exit 1
}
# What a program that does not end is doing: its windows and its threads.
stuck() {
  { echo "windows shown:"
    for w in $(xdotool search --all --onlyvisible --pid "$velmora" --name . 2>/dev/null); do
      echo "  $(xdotool getwindowname "$w")"
    done
    command -v gdb >/dev/null && timeout 60 gdb -p "$velmora" -batch -ex "thread apply all bt" 2>&1
  } > "$1/stuck.log" 2>&1 || true
}
ok() { echo "x11_windows[$session]: ok: $*"; }
wait_tenths() {
  local t=$1; shift
  while [ $t -gt 0 ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; t=$((t - 1)); done
  "$@" >/dev/null 2>&1
}
for tool in Xvfb xdotool xmessage sox openbox; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh)"
done
unset QT_QPA_PLATFORM
export SDL_AUDIODRIVER=dummy
for f in a b c; do sox -n -r 44100 -c 2 -b 16 "$work/$f.wav" synth 20 sine 440 vol 0.2; done

window() { xdotool search --all --onlyvisible --pid "$velmora" --name "^$1\$" 2>/dev/null | head -n1; }
shown() { [ -n "$(window "$1")" ]; }
hidden() { [ -z "$(window "$1")" ]; }
corner() { # "X,Y" of a window
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X,$Y"
}
at() { [ "$(corner "$1")" = "$2" ]; }
# A mouse drag in small steps, as a hand makes it; "ctrl" holds Ctrl throughout.
# Where a window ends up is waited for (a loaded machine delivers the moves
# late), never taken after a fixed pause.
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 ctrl=${5:-} i
  xdotool mousemove "$x1" "$y1"
  [ -n "$ctrl" ] && xdotool keydown ctrl
  xdotool mousedown 1
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(( x1 + (x2 - x1) * i / 8 )) $(( y1 + (y2 - y1) * i / 8 ))
    sleep 0.03
  done
  xdotool mouseup 1
  [ -n "$ctrl" ] && xdotool keyup ctrl
  sleep 0.3
}
key() { xdotool key "$1"; sleep 0.15; }

run_session() {
  session=$1
  local dir="$work/$session"
  mkdir -p "$dir/program"
  exec 3> "$dir/display"
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp > "$dir/xvfb.log" 2>&1 &
  pids+=($!)
  wait_tenths 100 test -s "$dir/display" || fail "Xvfb did not start"
  exec 3>&-
  export DISPLAY=":$(head -n1 "$dir/display")"
  export XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  if [ "$session" = openbox ]; then
    openbox --sm-disable > "$dir/openbox.log" 2>&1 &
    pids+=($!)
    wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    wait_tenths 100 wm_up || fail "openbox did not start"
  fi
  # Another program holds Ctrl+Alt+T (keysym t, Control | Mod1).
  "$build/tests/smoke/x11_hold_key" 0x74 0xC > "$dir/holder.log" 2>&1 &
  pids+=($!)
  wait_tenths 50 grep -q held "$dir/holder.log" || fail "the other client could not hold Ctrl+Alt+T"

  cp "$build/src/app/velmora" "$dir/program/"
  printf '[General]\nTop=100\nLeft=100\n[Playback]\nVolume=90\n[Playlist]\nVisible=1\nTop=100\nLeft=700\nShowSearchEngine=0\n' \
    > "$dir/program/config.ini"
  "$dir/program/velmora" "$work/a.wav" "$work/b.wav" "$work/c.wav" > "$dir/velmora.log" 2>&1 &
  velmora=$!
  pids+=($velmora)
  wait_tenths 200 shown Velmora || fail "no main window"
  wait_tenths 100 shown Playlist || fail "no playlist window"
  local main playlist
  main=$(window Velmora)
  playlist=$(window Playlist)
  sleep 0.5

  wait_tenths 50 grep -q 'Velmora: Ctrl+Alt+T is held by another program' "$dir/velmora.log" ||
    fail "the key held elsewhere was not reported"
  [ "$(grep -c 'is held by another program' "$dir/velmora.log")" -eq 1 ] || fail "more keys reported held"
  ok "Ctrl+Alt+T held by another client is reported, the rest are ours"

  # The playlist: Ctrl+Alt+P hides it and shows it again.
  key ctrl+alt+p
  wait_tenths 30 hidden Playlist || fail "Ctrl+Alt+P did not hide the playlist"
  key ctrl+alt+p
  wait_tenths 30 shown Playlist || fail "Ctrl+Alt+P did not show the playlist"
  playlist=$(window Playlist)
  ok "Ctrl+Alt+P hides and shows the playlist"

  # Brought to the front: another window has the focus, Ctrl+Alt+S (Play).
  xmessage -name other other > /dev/null 2>&1 &
  pids+=($!)
  local other=""
  find_other() { other=$(xdotool search --onlyvisible --name '^other$' | head -n1); [ -n "$other" ]; }
  wait_tenths 50 find_other || fail "no other window"
  if [ "$session" = openbox ]; then
    xdotool windowactivate --sync "$other"
    focused() { [ "$(xdotool getactivewindow)" = "$1" ]; }
  else
    xdotool windowfocus --sync "$other"
    focused() { [ "$(xdotool getwindowfocus -f)" = "$1" ]; }
  fi
  wait_tenths 30 focused "$other" || fail "the other window did not take the focus"
  key ctrl+alt+s
  wait_tenths 30 focused "$main" || fail "Ctrl+Alt+S did not bring the main window to the front"
  ok "a hot key brings the main window to the front"
  key ctrl+alt+f

  # The magnifier: twice gives one, at the top-left corner.
  key ctrl+alt+m
  wait_tenths 30 shown Magnifier || fail "Ctrl+Alt+M did not open the magnifier"
  key ctrl+alt+m
  [ "$(xdotool search --all --onlyvisible --pid "$velmora" --name '^Magnifier$' | wc -l)" -eq 1 ] ||
    fail "more than one magnifier"
  wait_tenths 30 at "$(window Magnifier)" "0,0" || fail "the magnifier is at $(corner "$(window Magnifier)")"
  xdotool mousemove --window "$(window Magnifier)" 100 100 click --repeat 2 --delay 60 1
  wait_tenths 30 hidden Magnifier || fail "a double-click did not close the magnifier"
  ok "Ctrl+Alt+M opens one magnifier; a double-click closes it"

  # Volume 90 and three Ctrl+Alt+Y: 100 (checked in config.ini at exit);
  # Ctrl+Alt+Z twice: the search box hidden again.
  key ctrl+alt+y; key ctrl+alt+y; key ctrl+alt+y
  key ctrl+alt+z; key ctrl+alt+z

  # Ctrl+Alt+R starts a recording (its file chosen in the dialog), and stops it.
  key ctrl+alt+r
  wait_tenths 50 shown "Save Recorded" || fail "Ctrl+Alt+R did not ask for the recording's file"
  sleep 0.3
  xdotool type --delay 5 "$dir/take.wav"
  xdotool key Return
  wait_tenths 30 hidden "Save Recorded" || fail "the file dialog stayed open"
  # Then the wave format: the first one offered.
  windows_named() { xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' | wc -l; }
  two() { [ "$(windows_named)" -eq 2 ]; }
  wait_tenths 30 two || fail "no wave format asked for"
  sleep 0.3
  xdotool key Return
  one() { [ "$(windows_named)" -eq 1 ]; }
  wait_tenths 30 one || fail "the wave format box stayed open"
  wait_tenths 30 test -e "$dir/take.wav" || fail "no recording started"
  sleep 0.5
  key ctrl+alt+r
  local size
  size=$(stat -c %s "$dir/take.wav")
  sleep 0.5
  [ "$(stat -c %s "$dir/take.wav")" = "$size" ] || fail "the recording went on after Ctrl+Alt+R"
  [ "$size" -gt 44 ] || fail "the recording is empty"
  one || fail "a message box opened when the recording stopped"
  ok "Ctrl+Alt+R while recording stops the recording"

  # Snapping: the playlist's title dragged to 15 pixels right of the main
  # window's right edge (500) ends flush against it.
  wait_tenths 30 at "$main" "100,100" || fail "main window at $(corner "$main")"
  wait_tenths 30 at "$playlist" "700,100" || fail "playlist at $(corner "$playlist")"
  drag 760 110 575 112
  wait_tenths 30 at "$playlist" "500,100" || fail "the dragged playlist is at $(corner "$playlist"), not flush at 500,100"
  ok "a dragged playlist snaps flush to the main window"
  # The main window dragged by 100 pixels takes the playlist along.
  drag 300 110 400 110
  wait_tenths 30 at "$main" "200,100" || fail "the main window is at $(corner "$main")"
  wait_tenths 30 at "$playlist" "600,100" || fail "the playlist did not follow: $(corner "$playlist")"
  ok "the cluster follows the main window"
  # Ctrl: the playlist moves alone, 10 pixels off the edge without snapping,
  # and the main window no longer pulls it.
  drag 660 110 670 110 ctrl
  wait_tenths 30 at "$playlist" "610,100" || fail "Ctrl+drag left the playlist at $(corner "$playlist")"
  # (then out of the main window's reach, which would snap it back on its way)
  drag 670 110 720 110 ctrl
  drag 400 110 400 310
  wait_tenths 30 at "$main" "200,300" || fail "the main window is at $(corner "$main")"
  wait_tenths 30 at "$playlist" "660,100" || fail "the freed playlist moved: $(corner "$playlist")"
  ok "Ctrl moves one window alone"

  "$build/tests/smoke/x11_close_request" "$main"
  wait_tenths 200 eval '! kill -0 '"$velmora" || { stuck "$dir"; fail "the program did not end"; }
  wait "$velmora" || fail "velmora exited with an error"
  local config="$dir/program/config.ini"
  value() { awk -v s="[$1]" -v k="$2" '$0 == s { p = 1; next } /^\[/ { p = 0 } p && index($0, k "=") == 1 { print substr($0, length(k) + 2) }' "$config"; }
  [ "$(value Playback Volume)" = 100 ] || fail "Volume=$(value Playback Volume), not 100"
  [ "$(value Playlist ShowSearchEngine)" = 0 ] || fail "the search box stayed shown"
  [ "$(value Playlist Left),$(value Playlist Top)" = "660,100" ] || fail "playlist saved at $(value Playlist Left),$(value Playlist Top)"
  ok "Volume 100 and the search box hidden at exit"
}

run_session none
run_session openbox
echo "x11_windows: all passed"
