#!/usr/bin/env bash
# Makes the pictures of every window in both shipped skins on a virtual
# display of its own (Xvfb), once in the built-in skin and once in the
# shipped light skin with a hue shift of 120:
#   docs/skin-built-in.png, docs/skin-light-hue-shift.png: the main window,
#     the playlist, the equalizer and the options window;
#   docs/skin-built-in-tools.png, docs/skin-light-hue-shift-tools.png: the
#     visualizer, the equalizer's preset window and the tag editor.
#   scripts/skin-screenshots.sh [BUILD_DIR] [DISPLAY_NUMBER]
# (default build/release; without a number Xvfb picks a free display)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
[ -x "$build/src/app/velmora" ] || { echo "skin-screenshots: no $build/src/app/velmora" >&2; exit 1; }
source scripts/screenshot-common.sh
need_tools skin-screenshots Xvfb xdotool import convert
start_session skin-shots "${2:-}"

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

# A file to play and to open in the tag editor.
song="$work/Aster Blue - Morning Light.wav"
sox -n -r 44100 -c 2 -b 16 "$song" synth 60 sine 220 sine 554 sine 1318 pinknoise vol 0.7

shoot_tools() { # skin hue out
  local program="$work/program-tools-$(basename "$3" .png)"
  mkdir -p "$program/Skins"
  cp "$build/src/app/velmora" "$program/"
  cp -r resources/skins/Light "$program/Skins/"
  # The main window, the equalizer and the playlist lie outside the picture
  # (the main window is moved away once the equalizer's button is pressed).
  printf '[General]\nTop=420\nLeft=600\n[Playlist]\nVisible=1\nTop=590\nLeft=20\nWidth=400\nHeight=173\n[EQGen]\nVisible=1\n[VisGen]\nVisible=1\nTop=20\nLeft=20\nWidth=400\nHeight=170\n[Options]\nLoadSkins=%s\nHue=%s\n' \
    "$1" "$2" > "$program/config.ini"
  "$program/velmora" "$song" > "$work/velmora.log" 2>&1 &
  local velmora=$!
  pids+=($velmora)
  window() { xdotool search --all --onlyvisible --pid "$velmora" --name "^$1\$" 2>/dev/null | head -n1; }
  has_window() { [ -n "$(window "$1")" ]; }
  all_up() { has_window Playlist && has_window Equalizer && has_window Visualizer; }
  wait_for 20 all_up || { echo "skin-screenshots: the windows did not show" >&2; cat "$work/velmora.log" >&2; exit 1; }
  sleep 1
  local pl
  pl=$(window Playlist)
  # Play the first row (a double-click), open the presets (the equalizer's
  # "Preset" button), then "File IDTags" from the row's menu.
  xdotool mousemove --window "$pl" 60 31 click --repeat 2 --delay 80 1
  sleep 0.5
  xdotool mousemove --window "$(window Equalizer)" 30 13 click 1
  wait_for 10 has_window Preset || { echo "skin-screenshots: the preset window did not show" >&2; exit 1; }
  xdotool mousemove --window "$pl" 60 31 click 3
  sleep 0.5
  xdotool key Down Return
  wait_for 10 has_window 'Tags Editor' || { echo "skin-screenshots: the tag editor did not show" >&2; exit 1; }
  xdotool windowmove "$(window Preset)" 20 210
  xdotool windowmove "$(window 'Tags Editor')" 430 20
  xdotool windowmove "$(window Velmora)" 600 600
  sleep 1
  import -window root png:- |
    convert png:- -crop "$(box "$(window Visualizer)" "$(window Preset)" "$(window 'Tags Editor')")" +repage "$3"
  kill "$velmora"
  ended() { ! kill -0 "$velmora" 2>/dev/null; }
  wait_for 10 ended || { echo "skin-screenshots: the program did not end; killed" >&2; kill -KILL "$velmora"; }
  wait "$velmora" 2>/dev/null || true
  echo "skin-screenshots: wrote $3"
}

shoot "WMP11 (internal)" 0 docs/skin-built-in.png
shoot Light 120 docs/skin-light-hue-shift.png
shoot_tools "WMP11 (internal)" 0 docs/skin-built-in-tools.png
shoot_tools Light 120 docs/skin-light-hue-shift-tools.png
