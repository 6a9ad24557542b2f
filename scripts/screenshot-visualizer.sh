#!/usr/bin/env bash
# Makes docs/visualizer.png: the visualizer window running a projectM preset
# beside the main window, while a song plays, on a virtual display of its own
# (Xvfb, software GL).
#   scripts/screenshot-visualizer.sh [BUILD_DIR] [OUT.png]
#   (defaults: build/release, docs/visualizer.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
out=${2:-docs/visualizer.png}
[ -x "$build/src/app/velmora" ] || { echo "screenshot: no $build/src/app/velmora" >&2; exit 1; }
source scripts/screenshot-common.sh
need_tools screenshot Xvfb xdotool import convert sox lame pkg-config
start_session vis-screenshot

# A chord that swells and fades, with a little noise.
sox -n -r 44100 -c 2 -b 16 "$work/t.wav" synth 60 sine 110 sine 220 sine 554 sine 1318 pinknoise \
  tremolo 0.5 90 vol 0.8
lame --quiet --preset standard --add-id3v2 --ta "Aster Blue" --tt "Morning Light" \
  "$work/t.wav" "$work/song.mp3"

# The stock presets' folder is the plug-in; its position in the sorted list of folders.
presets=$(pkg-config --variable=pkgdatadir libprojectM)/presets
plugin=$(ls -1 "$presets" | sort | grep -n '^presets_stock$' | cut -d: -f1)
program="$work/program"
mkdir "$program"
cp "$build/src/app/velmora" "$program/"
cat > "$program/config.ini" <<CONFIG
[General]
Top=20
Left=20
[Playlist]
Visible=1
Top=400
Left=20
Width=400
Height=173
[VisGen]
Visible=1
Top=20
Left=430
Width=400
Height=170
[Options]
VisType=1
PlgSelect=$((plugin - 1))
ModSelect=${VIS_PRESET:-3}
CONFIG

"$program/velmora" "$work/song.mp3" > "$work/velmora.log" 2>&1 &
velmora=$!
pids+=($velmora)
window() { xdotool search --all --onlyvisible --pid "$velmora" --name "^$1\$" 2>/dev/null | head -n1; }
both_up() { [ -n "$(window Velmora)" ] && [ -n "$(window Visualizer)" ] && [ -n "$(window Playlist)" ]; }
wait_for 20 both_up || { echo "screenshot: the windows did not show" >&2; cat "$work/velmora.log" >&2; exit 1; }
# Play the first row (a double-click on it), then let the preset develop.
xdotool mousemove --window "$(window Playlist)" 60 31 click --repeat 2 --delay 80 1
sleep 8
import -window root png:- | convert png:- -crop "$(box "$(window Velmora)" "$(window Visualizer)")" +repage "$out"
echo "screenshot: wrote $out"
