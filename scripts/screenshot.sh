#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window playing, with the playlist
# beside it, on a virtual display of its own (Xvfb). Run it again after every
# change to how the windows look.
#   scripts/screenshot.sh [BUILD_DIR] [OUT.png]   (defaults: build/release, docs/screenshot.png)
# The build must hold src/app/velmora (scripts/build.sh release makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
out=${2:-docs/screenshot.png}
[ -x "$build/src/app/velmora" ] || { echo "screenshot: no $build/src/app/velmora" >&2; exit 1; }
source scripts/screenshot-common.sh
need_tools screenshot Xvfb xdotool import convert sox lame
start_session screenshot

# A few tagged tracks: chords with a little noise, so the spectrum has
# something to show.
music="$work/music"
mkdir -p "$music"
track() {
  local file=$1 artist=$2 title=$3 seconds=$4; shift 4
  sox -n -r 44100 -c 2 -b 16 "$work/t.wav" synth "$seconds" "$@" vol 0.7
  lame --quiet --preset standard --add-id3v2 --ta "$artist" --tt "$title" "$work/t.wav" "$music/$file"
}
track "01 Morning.mp3" "Aster Blue" "Morning Light" 185 \
  sine 220 sine 554 sine 1318 sine 3136 whitenoise
track "02 Evening.mp3" "Lumen Quartet" "Evening over the Harbour" 12 \
  sine 262 sine 330 sine 392 pinknoise
track "03 Rain.mp3" "Northbound" "Rain on Glass" 12 sine 196 sine 247 sine 294 brownnoise
track "04 Tide.mp3" "Lumen Quartet" "Tide" 12 sine 175 sine 220 sine 262 pinknoise

# The program folder: the executable and the place of the two windows.
program="$work/program"
mkdir "$program"
cp "$build/src/app/velmora" "$program/"
cat > "$program/config.ini" <<'EOF'
[General]
Top=20
Left=20
Time Format=0
SongBar Moves=1
Spectrum Style=2
[Playlist]
Visible=1
Top=20
Left=430
Width=400
Height=173
Format=2
EOF

"$program/velmora" "$music"/*.mp3 > "$work/velmora.log" 2>&1 &
velmora=$!
pids+=($velmora)
window() { xdotool search --all --onlyvisible --pid "$velmora" --name "^$1\$" 2>/dev/null | head -n1; }
both_up() { [ -n "$(window Velmora)" ] && [ -n "$(window Playlist)" ]; }
wait_for 20 both_up || { echo "screenshot: the windows did not show" >&2; cat "$work/velmora.log" >&2; exit 1; }
# Play the first row (a double-click on it) and let it run a few seconds.
xdotool mousemove --window "$(window Playlist)" 60 31 click --repeat 2 --delay 80 1
sleep 7
import -window root png:- | convert png:- -crop "$(box "$(window Velmora)" "$(window Playlist)")" +repage "$out"
echo "screenshot: wrote $out"
