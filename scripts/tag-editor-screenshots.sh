#!/usr/bin/env bash
# Makes docs/tag-editor-*.png: the tag editor window with each of its six
# pages filled from a real file (an MP3 with ID3v1 and ID3v2 tags, an Ogg
# Vorbis file, a WMA file, a tracker module and a WAV file), opened from the
# playlist's "File IDTags" and walked with Next, on a virtual display of its own.
#   scripts/tag-editor-screenshots.sh [BUILD_DIR] [DISPLAY_NUMBER]
# (defaults: build/release, a display Xvfb chooses). The build must hold
# src/app/velmora and src/tool/velmora-tool.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
source scripts/screenshot-common.sh
need_tools tag-editor-screenshots Xvfb xdotool import convert sox lame oggenc ffmpeg
start_session tagshots "${2:-}"

music="$work/music"
mkdir -p "$music"
sox -n -r 44100 -c 2 -b 16 "$work/t.wav" synth 75 sine 220 sine 330 vol 0.5
ffmpeg -v error -f lavfi -i color=navy:size=32x32 -frames:v 1 "$work/cover.png"
lame --quiet --tt "Morning Light" --ta "Aster Blue" --tl "First Hours" --ty 2019 --tn 3 \
  --tg "Ambient" --tc "Recorded at dawn" --ti "$work/cover.png" --add-id3v2 "$work/t.wav" \
  "$music/1 Morning.mp3"
"$build/src/tool/velmora-tool" tags "$music/1 Morning.mp3" --set "id3v2.Title=Утреннее солнце 朝" \
  --set id3v2.Composer=Lena\ Nørgaard --set id3v2.Language=eng --set id3v2.Link=https://example.org/aster \
  --set "id3v2.Copyright=2019 Aster Blue" --set id3v2.OrigArtist=Aster > /dev/null
oggenc -Q -t "Evening over the Harbour" -a "Lumen Quartet" -l "Harbour Songs" -N 7 -d 2021 \
  -G "Chamber" -c "COMMENT=Live take" -o "$music/2 Evening.ogg" "$work/t.wav"
ffmpeg -v error -i "$work/t.wav" -t 20 -c:a wmav2 -b:a 128k -metadata title="Rain on Glass" \
  -metadata artist=Northbound -metadata album="Weather" -metadata genre=Electronic \
  -metadata date=2020 -metadata track=2 -metadata comment="A quiet one" "$music/3 Rain.wma"
module=/usr/share/games/njam/data/dali.xm
[ -f "$module" ] && cp "$module" "$music/4 Dali.xm"
sox -n -r 22050 -c 1 -b 16 "$music/5 Tone.wav" synth 205 sine 440 vol 0.3

program="$work/program"
mkdir "$program"
cp "$build/src/app/velmora" "$program/"
cat > "$program/config.ini" <<'INI'
[General]
Top=20
Left=20
[Playlist]
Visible=1
Top=20
Left=430
Width=400
Height=173
Format=2
INI
"$program/velmora" "$music"/* > "$work/velmora.log" 2>&1 &
velmora=$!
pids+=($velmora)
window() { xdotool search --all --onlyvisible --pid "$velmora" --name "^$1\$" 2>/dev/null | head -n1; }
has_window() { [ -n "$(window "$1")" ]; }
wait_for 20 has_window Playlist || { echo "no playlist" >&2; cat "$work/velmora.log" >&2; exit 1; }
sleep 1
# The first row: click it, then "File IDTags" from its menu.
pl=$(window Playlist)
xdotool mousemove --window "$pl" 60 31 click 1
sleep 0.3
xdotool mousemove --window "$pl" 60 31 click 3
sleep 0.5
xdotool key Down Return
wait_for 10 has_window 'Tags Editor' || { echo "the tag editor did not show" >&2; exit 1; }
editor=$(window 'Tags Editor')
xdotool windowmove "$editor" 300 200
sleep 0.8
shot() {
  eval "$(xdotool getwindowgeometry --shell "$editor")"
  import -window root png:- | convert png:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "docs/$1"
  echo "wrote docs/$1"
}
# Page tabs sit below the 25-pixel title panel; Next is the second button
# along the bottom.
tab() { xdotool mousemove --window "$editor" "$1" 40 click 1; sleep 0.5; }
next() { xdotool mousemove --window "$editor" "$NEXT_X" "$NEXT_Y" click 1; sleep 0.8; }
NEXT_X=${NEXT_X:-130}
NEXT_Y=${NEXT_Y:-410}
shot tag-editor-id3v2.png
tab 30
shot tag-editor-id3v1.png
next
shot tag-editor-ogg.png
next
shot tag-editor-wma.png
next
shot tag-editor-music.png
next
shot tag-editor-wav.png
