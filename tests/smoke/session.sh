#!/usr/bin/env bash
# A scripted session of the real program under Xvfb: every window opened and
# used as a user would, with real clicks and keys (xdotool) and, where a click
# is impractical, the media controls (playerctl on a private session bus).
#   tests/smoke/session.sh BUILD_DIR
# In a sanitizer build (VELMORA_SANITIZE) any sanitizer report fails it: the
# reports go to files in the work folder, which must stay empty. The program
# must also end with exit code 0 after the close request. Needs the build's
# targets velmora, x11_close_request and velmora_widget_map.
# Environment:
#   SESSION_WRAPPER   a command put in front of the program (valgrind ...,
#                     env LD_PRELOAD=... MALLOC_CHECK_=3)
#   SESSION_SHOTS     a folder that receives screenshots of some steps
#   SESSION_KEEP=1    the work folder is kept (its path is printed)
#   SESSION_SLOW=N    every wait N times as long (valgrind: 5)
set -euo pipefail
build=$(cd "${1:?usage: session.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

# The media controls need a session bus of our own.
if [ -z "${VELMORA_SESSION_BUS:-}" ]; then
  export VELMORA_SESSION_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi

for tool in Xvfb xdotool sox lame playerctl python3 import; do
  command -v "$tool" >/dev/null || { echo "session: $tool is missing (scripts/deps.sh)" >&2; exit 1; }
done
plugin_dir="$build/tests/smoke/qtplugins"
[ -e "$plugin_dir/generic/libvelmora_widget_map.so" ] ||
  { echo "session: no $plugin_dir/generic/libvelmora_widget_map.so (build target velmora_widget_map)" >&2; exit 1; }

work=$(mktemp -d /tmp/velmora-session-XXXXXX)
pids=()
velmora=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ "${SESSION_KEEP:-0}" = 1 ]; then echo "session: work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
step=""
reports() { ls "$work"/sanitizer.* 2>/dev/null; }
fail() {
  echo "session: FAIL at \"$step\": $*" >&2
  [ -n "${SESSION_SHOTS:-}" ] && shot "failure"
  for f in $(reports); do echo "--- $f"; cat "$f"; done >&2
  echo "--- velmora.log" >&2; tail -n 60 "$work/velmora.log" >&2 || true
  if [ -n "$velmora" ] && kill -0 "$velmora" 2>/dev/null && command -v gdb >/dev/null; then
    timeout 60 gdb -p "$velmora" -batch -ex "thread apply all bt 15" 2>/dev/null | grep -E '^(#|Thread)' >&2
  fi
  exit 1
}
ok() { echo "session: ok: $step${1:+ ($1)}"; }
begin() { step=$1; [ -z "$(reports)" ] || fail "sanitizer report before this step"; }
wait_tenths() {
  local t=$1; shift
  while [ "$t" -gt 0 ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; t=$((t - 1)); done
  "$@" >/dev/null 2>&1
}
# Generous: a sanitizer build under load is slow (and valgrind slower:
# SESSION_SLOW multiplies every wait).
wait_for() { wait_tenths $(( $1 * 10 * ${SESSION_SLOW:-1} )) "${@:2}"; }
shot_number=0
shot() {
  [ -n "${SESSION_SHOTS:-}" ] || return 0
  mkdir -p "$SESSION_SHOTS"
  shot_number=$((shot_number + 1))
  import -window root "$SESSION_SHOTS/$(printf %02d "$shot_number")-$1.png" 2>/dev/null || true
}

# --- the display, the folders, the files ------------------------------------
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
exec 3>&-
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
# Software GL for the visualizer's plug-ins.
export LIBGL_ALWAYS_SOFTWARE=1
# In a sanitizer build the reports go to files of their own (the first one
# ends the program), with the suppressions of third-party libraries.
if ldd "$build/src/app/velmora" | grep -q libasan; then
  source "$source_dir/tests/sanitizers/env.sh"
  export ASAN_OPTIONS="$ASAN_OPTIONS:halt_on_error=1:abort_on_error=0:log_path=$work/sanitizer.asan"
  export UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$work/sanitizer.ubsan"
fi
# Where every widget is, for the clicks (tests/smoke/widget_map).
export QT_PLUGIN_PATH="$plugin_dir" QT_QPA_GENERIC_PLUGINS=velmorawidgetmap
export VELMORA_WIDGET_MAP="$work/widgets.tsv"

music="$work/music"
mkdir -p "$music"
sox -n -r 44100 -c 2 -b 16 "$music/01 Chord.wav" synth 120 sine 220 sine 554 sine 1318 pinknoise vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/t.wav" synth 60 sine 330 sine 440 brownnoise vol 0.5
lame --quiet -b 128 --add-id3v2 --ta "Aster Blue" --tt "Morning Light" "$work/t.wav" "$music/02 Morning.mp3"
sox -n -r 22050 -c 1 -b 16 "$music/03 Tone.wav" synth 60 sine 660 vol 0.4

program="$work/program"
mkdir -p "$program/Skins" "$program/Plugins"
cp "$build/src/app/velmora" "$program/"
[ -d "$build/src/app/icons" ] && cp -r "$build/src/app/icons" "$program/"
cp -r "$source_dir/resources/skins/Light" "$program/Skins/"
# Two LADSPA plug-ins of Debian's ladspa-sdk; no others are listed.
for p in amp.so delay.so; do
  [ -e "/usr/lib/ladspa/$p" ] && cp "/usr/lib/ladspa/$p" "$program/Plugins/"
done
export LADSPA_PATH="$work/no-system-ladspa"
cat > "$program/config.ini" <<'EOF'
[General]
Top=20
Left=20
[Playlist]
Visible=1
Top=660
Left=20
Width=400
Height=173
EOF

# --- a loopback radio station: ICY headers and titles, an MP3 without end ---
sox -n -r 44100 -c 2 -b 16 "$work/s.wav" synth 20 sine 500 vol 0.4
lame --quiet -b 128 "$work/s.wav" "$work/station.mp3"
cat > "$work/station.py" <<'EOF'
import socket, sys, threading
data = open(sys.argv[1], "rb").read()
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
METAINT = 8192
def serve(conn):
    try:
        conn.recv(65536)
        conn.sendall(b"ICY 200 OK\r\nicy-name:Loopback Radio\r\nicy-br:128\r\n"
                     b"content-type:audio/mpeg\r\nicy-metaint:%d\r\n\r\n" % METAINT)
        n = 0
        while True:
            for i in range(0, len(data), METAINT):
                conn.sendall(data[i:i + METAINT].ljust(METAINT, b"\0"))
                meta = b"StreamTitle='Loopback Song %d';" % n
                meta = meta.ljust((len(meta) + 15) // 16 * 16, b"\0")
                conn.sendall(bytes([len(meta) // 16]) + meta)
                n += 1
                threading.Event().wait(0.4)
    except OSError:
        pass
    finally:
        conn.close()
while True:
    c, _ = server.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
EOF
python3 "$work/station.py" "$work/station.mp3" > "$work/station.port" 2>"$work/station.log" &
pids+=($!)
wait_for 10 test -s "$work/station.port" || fail "the loopback station did not start"
station="http://127.0.0.1:$(head -n1 "$work/station.port")/stream"

# --- how windows and widgets are found ----------------------------------------
# (by title; the options window's has spaces around it)
window() { xdotool search --all --onlyvisible --pid "$velmora" --name "^ *$1 *\$" 2>/dev/null | head -n1; }
shown() { [ -n "$(window "$1")" ]; }
hidden() { [ -z "$(window "$1")" ]; }
# The map's lines of a window whose column matches: widget WINDOW FIELD VALUE
# (fields: 2 class, 3 object name, 4 text); prints "X Y" of its centre.
# An optional second pair FIELD VALUE narrows it.
widget() {
  awk -F'\t' -v win="$1" -v f="$2" -v v="$3" -v g="${4:-2}" -v w="${5:-}" \
    '$1 == win && $f == v && (w == "" || $g == w) && $7 > 0 && $8 > 0 { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' \
    "$VELMORA_WIDGET_MAP" 2>/dev/null
}
# The same in a window whose title is not known (pop-up lists have none).
widget_anywhere() {
  awk -F'\t' -v f="$1" -v v="$2" \
    '$f == v && $7 > 0 && $8 > 0 { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' \
    "$VELMORA_WIDGET_MAP" 2>/dev/null
}
has_widget() { [ -n "$(widget "$@")" ]; }
has_widget_anywhere() { [ -n "$(widget_anywhere "$@")" ]; }
# click WINDOW FIELD VALUE [FIELD2 VALUE2]: waits for the widget, then clicks its centre.
click() {
  wait_for 20 has_widget "$@" || fail "no \"$3\" in \"$1\""
  local xy
  xy=$(widget "$@")
  # shellcheck disable=SC2086
  xdotool mousemove $xy
  sleep 0.1
  xdotool click 1
  sleep 0.3
}
# A row of a list, the list scrolled with the wheel until it shows: item WINDOW LIST TEXT
item() {
  local i
  for i in $(seq 1 60); do
    wait_tenths 3 has_widget "$1" 4 "$3" 2 item && break
    # Up to the top first, then down.
    # shellcheck disable=SC2046
    xdotool mousemove $(widget "$1" 3 "$2") click $([ "$i" -le 10 ] && echo 4 || echo 5)
  done
  click "$1" 4 "$3" 2 item
}
click_anywhere() {
  wait_for 20 has_widget_anywhere "$1" "$2" || fail "no \"$2\" shown"
  local xy
  xy=$(widget_anywhere "$1" "$2")
  # shellcheck disable=SC2086
  xdotool mousemove $xy click 1
  sleep 0.3
}
# A click at a place of a window (its own coordinates).
click_at() { xdotool mousemove --window "$(window "$1")" "$2" "$3" click 1; sleep 0.3; }
# The text a widget shows: text_of WINDOW OBJECT_NAME
text_of() {
  awk -F'\t' -v win="$1" -v n="$2" '$1 == win && $3 == n { print $4; exit }' "$VELMORA_WIDGET_MAP" 2>/dev/null
}
text_is() { [ "$(text_of "$1" "$2")" = "$3" ]; }
text_has() { text_of "$1" "$2" | grep -qF -- "$3"; }
status_is() { [ "$(playerctl -p velmora status 2>/dev/null)" = "$1" ]; }
# Message boxes (titled as the main window) answered with a close request.
close_boxes() {
  local main w
  main=$(xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' 2>/dev/null | head -n1)
  for w in $(xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' 2>/dev/null); do
    [ "$w" = "$main" ] || "$build/tests/smoke/x11_close_request" "$w"
  done
}
boxes() { [ "$(xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' 2>/dev/null | wc -l)" -gt 1 ]; }
alive() { kill -0 "$velmora" 2>/dev/null || fail "the program ended"; }
# A tab of the options window, its bar scrolled until the tab shows.
tab() {
  local i
  for i in 1 2 3 4 5 6 7 8; do
    wait_tenths 5 has_widget Options 4 "$1" 2 tab && break
    click Options 3 ScrollLeftButton
  done
  for i in 1 2 3 4 5 6 7 8; do
    wait_tenths 5 has_widget Options 4 "$1" 2 tab && break
    click Options 3 ScrollRightButton
  done
  wait_for 10 has_widget Options 4 "$1" 2 tab || fail "no tab \"$1\""
  # shellcheck disable=SC2046
  xdotool mousemove $(widget Options 4 "$1" 2 tab) click 1
  sleep 0.3
}

# --- the session ---------------------------------------------------------------
begin "start"
${SESSION_WRAPPER:-} "$program/velmora" "$music"/*.wav "$music"/*.mp3 > "$work/velmora.log" 2>&1 &
velmora=$!
pids+=($velmora)
wait_for 60 shown Velmora || fail "no main window"
wait_for 30 shown Playlist || fail "no playlist"
wait_for 30 has_widget Velmora 3 btnOptions || wait_for 30 has_widget Velmora 4 Options ||
  fail "no widget map (is the generic plug-in loaded?)"
ok

begin "play"
# The main window's Play button (86,94 in the controls panel at 0,25).
click_at Velmora 97 130
wait_for 30 status_is Playing || fail "not playing after Play (status $(playerctl -p velmora status 2>&1))"
playerctl -p velmora next
wait_for 20 status_is Playing || fail "not playing after next"
playerctl -p velmora position 5 || fail "MPRIS2 position refused"
ok

begin "equalizer and presets"
click_at Velmora 16 42 # "EQ"
wait_for 20 shown Equalizer || fail "EQ did not show the equalizer"
click Equalizer 4 On
click Equalizer 4 Auto
# Band sliders: a click on the first and the last.
eq_slider() { awk -F'\t' '$1 == "Equalizer" && $2 ~ /Slider|Bar/ { n++; if (n == '"$1"') { print int($5 + $7 / 2), int($6 + $8 / 4); exit } }' "$VELMORA_WIDGET_MAP"; }
for n in 1 4 10; do
  xy=$(eq_slider $n)
  # shellcheck disable=SC2086
  [ -n "$xy" ] && { xdotool mousemove $xy click 1; sleep 0.2; }
done
click Equalizer 4 Preset
wait_for 20 shown Preset || fail "the preset window did not show"
shot presets
# Save the bands as a preset under a new name, load the first preset, delete ours.
preset_edit() { awk -F'\t' '$1 == "Preset" && $2 == "QLineEdit" { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' "$VELMORA_WIDGET_MAP"; }
if [ -n "$(preset_edit)" ]; then
  # shellcheck disable=SC2046
  xdotool mousemove $(preset_edit) click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "Session Preset"
fi
click Preset 4 Save
wait_for 10 grep -q "Session Preset" "$program/eqpreset.ini" || fail "the preset was not saved to eqpreset.ini"
first_row() { awk -F'\t' '$1 == "Preset" && $2 == "item" { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' "$VELMORA_WIDGET_MAP"; }
if [ -n "$(first_row)" ]; then
  # shellcheck disable=SC2046
  xdotool mousemove $(first_row) click 1
  sleep 0.2
  click Preset 4 Load
fi
click Preset 3 hideButton 2>/dev/null || xdotool key Escape
ok

begin "options: every tab"
click_at Velmora 27 11 # "Options"
wait_for 20 shown Options || fail "Options did not show the options window"
for t in "Music Ripper" "Color Options" "Extensions" "Dsp Plugins" "Visualizer" "Miscellaneous" "Radio" "About"; do
  tab "$t"
  sleep 0.5
  alive
done
shot options-about
ok

begin "a LADSPA plug-in, its Config dialog, then none"
tab "Dsp Plugins"
item Options DspListBox amp.so
wait_for 20 eval '! text_is Options DspName "No Plugin"' || fail "amp.so did not start"
click Options 3 configDsp
wait_for 20 has_widget_anywhere 3 dspConfig || fail "the Config dialog did not open"
shot dsp-config
# A slider or a box of the dialog: a click changes its value.
port=$(awk -F'\t' '$3 ~ /^port[0-9]+$/ && $7 > 0 { print int($5 + $7 * 3 / 4), int($6 + $8 / 2); exit }' "$VELMORA_WIDGET_MAP")
# shellcheck disable=SC2086
[ -n "$port" ] && { xdotool mousemove $port click 1; sleep 0.3; }
dialog_close() {
  awk -F'\t' '$3 == "dspConfig" { w = $1 } w != "" && $1 == w && $4 == "Close" { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' "$VELMORA_WIDGET_MAP"
}
xy=$(dialog_close)
# shellcheck disable=SC2086
[ -n "$xy" ] && xdotool mousemove $xy click 1
wait_for 20 eval '! has_widget_anywhere 3 dspConfig' || fail "the Config dialog did not close"
item Options DspListBox delay.so
sleep 0.5
item Options DspListBox none
wait_for 20 text_is Options DspName "No Plugin" || fail "none did not stop the plug-in ($(text_of Options DspName))"
ok

begin "libvisual actors"
click_at Velmora 16 87 # "Vis"
wait_for 20 shown Visualizer || fail "Vis did not show the visualizer"
tab Visualizer
choose_kind() {
  click Options 3 cbVisType
  click_anywhere 4 "$1"
  sleep 0.5
}
choose_kind libvisual
for actor in "Bumpscope plugin" "libvisual analyzer" "jess plugin"; do
  item Options PluginList "$actor"
  sleep 2
  alive
done
# The running actor's settings (jess has a few), closed again.
click Options 3 btnConfigVis
wait_for 20 has_widget_anywhere 3 actorConfig || fail "Config opened no actor settings"
actor_close() {
  awk -F'\t' '$3 == "actorConfig" { w = $1 } w != "" && $1 == w && $4 == "Close" { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' "$VELMORA_WIDGET_MAP"
}
xy=$(actor_close)
[ -n "$xy" ] || fail "the actor settings have no Close button"
# shellcheck disable=SC2086
xdotool mousemove $xy click 1
wait_for 20 eval '! has_widget_anywhere 3 actorConfig' || fail "the actor settings did not close"
shot libvisual
ok

begin "projectM, full screen on and off, closed while it runs"
choose_kind projectM
plugin_row() { awk -F'\t' '$1 == "Options" && $2 == "item" { n++; if (n == 1) { print int($5 + $7 / 2), int($6 + $8 / 2); exit } }' "$VELMORA_WIDGET_MAP"; }
wait_for 20 eval '[ -n "$(plugin_row)" ]' || fail "no projectM preset folder listed"
# shellcheck disable=SC2046
xdotool mousemove $(plugin_row) click 1
sleep 3
# Two presets of the list, one after the other.
module_row() { awk -F'\t' -v n="$1" '$1 == "Options" && $2 == "item" && $3 == "VisModules" { k++; if (k == n) { print int($5 + $7 / 2), int($6 + $8 / 2); exit } }' "$VELMORA_WIDGET_MAP"; }
for n in 2 3; do
  xy=$(module_row $n)
  # shellcheck disable=SC2086
  [ -n "$xy" ] && { xdotool mousemove $xy click 1; sleep 2; }
done
shot projectm
vis=$(window Visualizer)
for round in 1 2; do
  xdotool mousemove --window "$vis" 200 90 click --repeat 2 --delay 100 1
  full() { eval "$(xdotool getwindowgeometry --shell "$vis")"; [ "$WIDTH" -ge 1280 ]; }
  wait_for 20 full || fail "a double-click did not make the visualizer full screen"
  sleep 2
  [ "$round" = 1 ] && shot full-screen
  xdotool mousemove 640 500 click --repeat 2 --delay 100 1
  wait_for 20 eval '! full' || fail "a double-click did not end full screen"
  sleep 1
done
click Visualizer 3 hideButton
wait_for 20 hidden Visualizer || fail "the close button did not close the visualizer"
alive
ok

begin "a re-skin with hue and saturation"
tab "Color Options"
item Options SkinBox Light
sleep 1
slider_at() { # object name, fraction of its width
  awk -F'\t' -v n="$1" -v f="$2" '$1 == "Options" && $3 == n { print int($5 + $7 * f), int($6 + $8 / 2); exit }' "$VELMORA_WIDGET_MAP"
}
for s in "sTrackBarHue 0.3" "sTrackBarSat 0.7"; do
  # shellcheck disable=SC2086,SC2046
  xdotool mousemove $(slider_at $s) click 1 click 1
  sleep 0.5
done
shot reskin
alive
ok

begin "Associate"
tab Extensions
click Options 4 "Select All" 2 QPushButton
click Options 3 btnAssociate
# A message box may confirm it.
sleep 2
wait_for 20 test -s "$XDG_CONFIG_HOME/mimeapps.list" || fail "Associate wrote no mimeapps.list"
close_boxes
ok

begin "Miscellaneous"
tab Miscellaneous
sleep 1
alive
ok

begin "radio from a loopback station"
tab Radio
combo_edit() { awk -F'\t' '$1 == "Options" && $2 == "QLineEdit" && $4 ~ /^(http|mms)/ { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' "$VELMORA_WIDGET_MAP"; }
wait_for 20 eval '[ -n "$(combo_edit)" ]' || fail "no station address box"
# shellcheck disable=SC2046
xdotool mousemove $(combo_edit) click 1
xdotool key ctrl+a BackSpace
xdotool type --delay 10 "$station"
click Options 3 ServerChoice
radio_title() { playerctl -p velmora metadata title 2>/dev/null | grep -q "Loopback"; }
radio_shown() { grep -F "Loopback" "$VELMORA_WIDGET_MAP" | grep -q "^Options"; }
wait_for 40 eval 'radio_title || radio_shown' || fail "the station's name or title was not shown"
shot radio
playerctl -p velmora stop || true
ok

begin "the tag editor's save"
# The third row (rows of 13 pixels from 25): the MP3.
click_at Playlist 60 57
xdotool key ctrl+alt+t
wait_for 20 shown "Tags Editor" || fail "Ctrl+Alt+T did not open the tag editor"
# Wholly on the screen (without a window manager it may open partly above it).
xdotool windowmove "$(window "Tags Editor")" 420 40
wait_for 10 eval '[ "$(widget "Tags Editor" 3 Form4 | cut -d" " -f2)" -gt 0 ]' || fail "the tag editor did not move"
# The ID3v2 page (the file has an ID3v2 tag only): a new title, saved.
click "Tags Editor" 4 ID3TagV2 2 tab
wait_for 10 has_widget "Tags Editor" 3 Title2 || fail "no Title box on the ID3v2 page"
click "Tags Editor" 3 Title2
xdotool key ctrl+a
xdotool type --delay 10 "Saved Title"
click "Tags Editor" 3 SaveTag2
saved() { head -c 4096 "$music/02 Morning.mp3" | grep -qa "Saved Title"; }
wait_for 20 saved || fail "the ID3v2 tag was not saved"
# "Saved": the box is answered.
wait_for 5 boxes && close_boxes
wait_for 10 eval '! boxes' || fail "the message box stayed open"
click "Tags Editor" 3 CloseBut2
ok

begin "the converter (Music Ripper) on the playlist's entry"
tab "Music Ripper"
click Options 3 btnFromPlaylist
wait_for 10 eval '[ -n "$(text_of Options EditFileName)" ]' || fail "Playlist put no file into Source"
click Options 3 BtnDecode
save_dialog() { xdotool search --all --onlyvisible --pid "$velmora" --name '^Destination to save the file$' 2>/dev/null | head -n1; }
wait_for 20 eval '[ -n "$(save_dialog)" ]' || fail "Rip n Save asked for no destination"
sleep 0.5
xdotool type --delay 5 "$work/converted.wav"
xdotool key Return
# Whole: the header counts the minute of the MP3 (less its encoder delay).
converted() { python3 -c "import sys, wave; sys.exit(wave.open(sys.argv[1]).getnframes() < 44100 * 55)" "$work/converted.wav"; }
wait_for 60 converted || fail "no converted file ($(text_of Options LabelOp))"
close_boxes
ok "$(text_of Options LabelOp)"

begin "the magnifier and the search box"
xdotool key ctrl+alt+m
wait_for 20 shown Magnifier || fail "Ctrl+Alt+M did not open the magnifier"
xdotool mousemove --window "$(window Magnifier)" 100 100 click --repeat 2 --delay 80 1
wait_for 20 hidden Magnifier || fail "a double-click did not close the magnifier"
xdotool key ctrl+alt+z
sleep 1
xdotool type --delay 20 "tmorning"
sleep 0.5
xdotool key Escape ctrl+alt+z
alive
ok

begin "close request"
"$build/tests/smoke/x11_close_request" "$(window Velmora)"
ended() { ! kill -0 "$velmora" 2>/dev/null; }
wait_for 120 ended || fail "the close request did not end the program"
rc=0
wait "$velmora" || rc=$?
velmora=""
[ -z "$(reports)" ] || fail "sanitizer reports"
[ "$rc" -eq 0 ] || fail "velmora ended with exit code $rc"
[ -s "$program/config.ini" ] && [ -s "$program/Playlist.vpl" ] || fail "config.ini or Playlist.vpl not written"
ok
echo "session: passed"
