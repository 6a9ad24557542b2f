#!/usr/bin/env bash
# The player as a desktop citizen, driven from outside by real processes:
#   tests/desktop/desktop_session.sh BUILD_DIR
# Under Xvfb and a private session bus (dbus-run-session): a second start
# with files hands them to the running copy, which plays the first; playerctl
# reads and drives the player over MPRIS2; the main window's keys work; a
# socket left by a killed copy is replaced by the next one.
# Exit 77 (skipped) when playerctl or dbus-run-session is missing.
set -euo pipefail
build=$(cd "${1:?usage: desktop_session.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool sox playerctl dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "desktop: $tool missing (bash scripts/deps.sh)"; exit 77; }
done
if [ -z "${VELMORA_IN_BUS:-}" ]; then
  VELMORA_IN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

source "$here/../support/program_session.sh" desktop
start_xvfb
install_program "$build"
mkdir "$work/music"
sox -n -r 44100 -c 2 -b 16 "$work/music/first tone.wav" synth 30 sine 440 vol 0.3
sox -n -r 44100 -c 2 -b 16 "$work/music/second.wav" synth 30 sine 660 vol 0.3
pc() { playerctl -p velmora "$@"; }
status_is() { [ "$(pc status 2>/dev/null)" = "$1" ]; }
url_is() { [ "$(pc metadata xesam:url 2>/dev/null)" = "$1" ]; }
uri_of() { python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }

start_first() {
  "$work/program/velmora" > "$work/$1.log" 2>&1 &
  first=$!
  pids+=($first)
  on_bus() { playerctl -l 2>/dev/null | grep -qx velmora; }
  wait_for 20 on_bus || fail "$1: velmora did not appear on the session bus"
}

# ---- a second start with files: handed over, the first of them plays
start_first first
status_is Stopped || fail "status before any file: $(pc status 2>&1)"
# Relative paths, from the second copy's own folder.
( cd "$work/music" && timeout 20 "$work/program/velmora" "first tone.wav" second.wav \
    > "$work/second.log" 2>&1 ) || fail "the second start failed or hung"
[ ! -s "$work/second.log" ] || fail "the second start said something: $(cat "$work/second.log")"
wait_for 10 status_is Playing || fail "nothing plays after the hand-over: $(pc status 2>&1)"
url_is "$(uri_of "$work/music/first tone.wav")" || fail "plays $(pc metadata xesam:url 2>&1)"
ok "a second start with files hands them over and the first of them plays"

# ---- MPRIS2 through playerctl
[ "$(pc metadata xesam:title)" = "first tone" ] || fail "title: $(pc metadata xesam:title 2>&1)"
length=$(pc metadata mpris:length)
[ "$length" -ge 29900000 ] && [ "$length" -le 30100000 ] || fail "length $length"
pc play-pause; wait_for 5 status_is Paused || fail "play-pause did not pause"
pc play-pause; wait_for 5 status_is Playing || fail "play-pause did not resume"
pc next
wait_for 5 url_is "$(uri_of "$work/music/second.wav")" || fail "next: $(pc metadata xesam:url 2>&1)"
pc position 12
position_near() { python3 -c 'import sys; p=float(sys.argv[1]); sys.exit(0 if 12 <= p < 14 else 1)' "$(pc position)"; }
wait_for 5 position_near || fail "position after seeking to 12 s: $(pc position 2>&1)"
pc volume 0.4
[ "$(pc volume)" = "0.400000" ] || fail "volume: $(pc volume 2>&1)"
pc stop; wait_for 5 status_is Stopped || fail "stop"
pc open "$(uri_of "$work/music/first tone.wav")"
wait_for 5 url_is "$(uri_of "$work/music/first tone.wav")" || fail "open: $(pc metadata xesam:url 2>&1)"
wait_for 5 status_is Playing || fail "open did not play"
pc stop; wait_for 5 status_is Stopped || fail "stop"
ok "playerctl reads status, metadata and position, and drives play-pause, next, seek, volume, stop, open"

# ---- the main window's keys
win=$(xdotool search --all --onlyvisible --pid "$first" --name '^Velmora$' | head -n1)
[ -n "$win" ] || fail "no main window"
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key x; wait_for 5 status_is Playing || fail "x did not play"
xdotool key space; wait_for 5 status_is Paused || fail "Space did not pause"
xdotool key space; wait_for 5 status_is Playing || fail "Space did not resume"
xdotool key Down Down
volume_is() { [ "$(pc volume)" = "$1" ]; }
wait_for 5 volume_is 0.300000 || fail "Down Down: volume $(pc volume)"
# The right-click menu opens over the window, and Escape closes it.
windows_shown() { xdotool search --all --onlyvisible --pid "$first" "" 2>/dev/null | wc -l; }
shown_before=$(windows_shown)
xdotool mousemove --window "$win" 250 100 click 3
menu_open() { [ "$(windows_shown)" -gt "$shown_before" ]; }
wait_for 5 menu_open || fail "no menu on a right-click"
xdotool key Escape
menu_closed() { [ "$(windows_shown)" -eq "$shown_before" ]; }
wait_for 5 menu_closed || fail "Escape did not close the menu"
xdotool key Right
position_at_least() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) >= float(sys.argv[2]) else 1)' "$(pc position)" "$1"; }
wait_for 5 position_at_least 5 || fail "Right did not seek forward: $(pc position)"
# A slider the user clicked keeps its own arrow keys: Right on the
# sample-rate bar (its handle, 292,136) moves the bar and does not seek.
before=$(pc position)
xdotool mousemove --window "$win" 292 136 click 1
xdotool key Right Right
sleep 0.3
python3 -c 'import sys; sys.exit(0 if float(sys.argv[2]) - float(sys.argv[1]) < 3 else 1)' \
  "$before" "$(pc position)" || fail "Right on the focused sample-rate bar seeked: $before then $(pc position)"
xdotool key v; wait_for 5 status_is Stopped || fail "v did not stop"
ok "x, Space, Down, Right and v play, pause, turn down, seek and stop; a clicked slider keeps its arrows; the right-click menu opens"

# ---- Quit over the bus closes the program the ordinary way (it saves)
dbus-send --session --dest=org.mpris.MediaPlayer2.velmora --type=method_call \
  /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit
wait_for 20 ended "$first" || fail "Quit did not end the program"
wait "$first" || fail "velmora ended with an error after Quit"
grep -qx 'Volume=30' "$work/program/config.ini" || fail "the volume set over the bus was not the window's"
ok "Quit ends the program, which keeps the volume set over the bus"

# ---- a copy that was killed leaves its socket; the next copy replaces it
start_first killed
kill -KILL "$first"; wait "$first" 2>/dev/null || true
[ -S "$XDG_RUNTIME_DIR/Velmora.socket" ] || fail "no socket left by the killed copy"
wait_for 10 sh -c '! playerctl -l 2>/dev/null | grep -qx velmora' || fail "killed copy still on the bus"
start_first replaced
timeout 20 "$work/program/velmora" "$work/music/second.wav" > "$work/again.log" 2>&1 \
  || fail "the second start after a stale socket failed"
wait_for 10 status_is Playing || fail "the new copy did not take the files"
ok "a stale socket is replaced and the hand-over works again"
"$build/tests/smoke/x11_close_request" \
  "$(xdotool search --all --onlyvisible --pid "$first" --name '^Velmora$' | head -n1)"
wait_for 20 ended "$first" || fail "the close request did not end the program"
