#!/usr/bin/env bash
# A session that survives a crash: tests/smoke/crash_session.sh BUILD_DIR
# The real program under Xvfb on a private session bus, from a fresh program
# folder. Changes are made as a user makes them (files on the command line
# and handed over by a second start, the volume through playerctl, buttons
# clicked, windows moved); the program is killed with SIGKILL, and config.ini
# and Playlist.vpl are read with awk and python, not with the program: what
# was changed more than 2 s before the kill must be there. Killed at several
# moments: after a few changes, right after a burst of them, and at once
# after a change (the files are then whole, old or new).
# Exit 77 (skipped) when a tool is missing.
set -euo pipefail
build=$(cd "${1:?usage: crash_session.sh BUILD_DIR}" && pwd)
for tool in Xvfb xdotool sox playerctl dbus-run-session python3; do
  command -v "$tool" >/dev/null || { echo "crash: $tool missing (bash scripts/deps.sh)"; exit 77; }
done
if [ -z "${VELMORA_IN_BUS:-}" ]; then
  VELMORA_IN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

source "$(dirname "$0")/../support/program_session.sh" crash
on_fail() { [ -f "${config:-}" ] && { echo "--- config.ini"; cat "$config"; }; }
start_xvfb
install_program "$build"
mkdir "$work/music"
for f in a b c d e; do
  sox -n -r 44100 -c 2 -b 16 "$work/music/$f.wav" synth 20 sine 440 vol 0.2
done
config="$work/program/config.ini"
vpl="$work/program/Playlist.vpl"

# A key of config.ini, read as text: ini SECTION KEY.
ini() {
  awk -v s="$1" -v k="$2" '
    /^\[/ { sec = substr($0, 2, length($0) - 2); next }
    sec == s { i = index($0, "="); if (i && substr($0, 1, i - 1) == k) print substr($0, i + 1) }
  ' "$config"
}
# The files of Playlist.vpl, one a line: 339-byte records, each starting
# with the length byte of its 250-byte file field. Fails on a partial record.
vpl_files() {
  python3 - "$vpl" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
if len(data) % 339:
    sys.exit("Playlist.vpl holds %d bytes, not whole records" % len(data))
for i in range(0, len(data), 339):
    print(data[i + 1:i + 1 + data[i]].decode())
PY
}

pc() { playerctl -p velmora "$@"; }
start() { # NAME [FILES...]: sets $velmora and $main
  local name=$1; shift
  "$work/program/velmora" "$@" > "$work/$name.log" 2>&1 &
  velmora=$!
  pids+=($velmora)
  on_bus() { playerctl -l 2>/dev/null | grep -qx velmora; }
  wait_for 20 on_bus || fail "$name: velmora did not appear on the session bus"
  main_shown() { [ -n "$(xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' | head -n1)" ]; }
  wait_for 20 main_shown || fail "$name: no main window"
  main=$(xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' | head -n1)
}
kill_hard() {
  kill -KILL "$velmora"
  wait "$velmora" 2>/dev/null || true
  wait_for 10 sh -c '! playerctl -l 2>/dev/null | grep -qx velmora' || fail "the killed copy stays on the bus"
}
hand_over() { timeout 20 "$work/program/velmora" "$@" > "$work/handover.log" 2>&1 || fail "the hand-over of $* failed"; }
volume_is() { [ "$(pc volume 2>/dev/null)" = "$1" ]; }
corner() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X,$Y"
}
at() { [ "$(corner "$1")" = "$2" ]; }
move() { xdotool windowmove "$1" "$2" "$3"; wait_for 5 at "$1" "$2,$3" || fail "the window did not move to $2,$3"; }
playlist_window() { xdotool search --all --onlyvisible --pid "$velmora" --name '^Playlist$' | head -n1; }
playlist_shown() { [ -n "$(playlist_window)" ]; }
# The promise is time-based: what was changed more than 2 s before the kill.
settle() { sleep 2.5; }

# ---- a first start with a file; a second start hands two more over; the
# volume through the bus, Repeat and "Pl" clicked, the main window moved.
start first "$work/music/a.wav"
hand_over "$work/music/b.wav" "$work/music/c.wav"
wait_for 10 sh -c '[ "$(playerctl -p velmora status)" = Playing ]' || fail "the handed-over file does not play"
pc volume 0.37
wait_for 5 volume_is 0.370000 || fail "volume: $(pc volume 2>&1)"
xdotool mousemove --window "$main" 25 130 click 1 # Repeat (14,94 in the controls panel at 0,25)
xdotool mousemove --window "$main" 16 64 click 1  # Pl
wait_for 10 playlist_shown || fail "\"Pl\" did not show the playlist"
move "$main" 210 150
settle
kill_hard
[ -f "$config" ] || fail "no config.ini after the kill"
[ -f "$vpl" ] || fail "no Playlist.vpl after the kill"
[ "$(ini Playback Volume)" = 37 ] || fail "Volume is \"$(ini Playback Volume)\", not 37"
[ "$(ini Playback Repeat)" = 1 ] || fail "Repeat is \"$(ini Playback Repeat)\", not 1"
[ "$(ini Playlist Visible)" = 1 ] || fail "the playlist's Visible is \"$(ini Playlist Visible)\""
[ "$(ini General Left),$(ini General Top)" = 210,150 ] || fail "the main window at $(ini General Left),$(ini General Top)"
expected=$(printf '%s\n' "$work/music/a.wav" "$work/music/b.wav" "$work/music/c.wav")
[ "$(vpl_files)" = "$expected" ] || fail "Playlist.vpl holds: $(vpl_files)"
ok "killed 2.5 s after the changes: the files, volume, Repeat, the shown playlist and the window's place are kept"

# ---- the next start has them; then a burst of changes, killed 2.5 s after its last
start burst
volume_is 0.370000 || fail "after the kill the volume is $(pc volume 2>&1)"
at "$main" 210,150 || fail "after the kill the main window is at $(corner "$main")"
wait_for 10 playlist_shown || fail "after the kill the playlist is not shown"
ok "the next start has them"
for v in 0.10 0.15 0.20 0.25 0.30 0.35 0.40 0.45 0.50 0.55; do pc volume "$v"; done
pl=$(playlist_window)
for step in 1 2 3 4 5 6; do
  xdotool windowmove "$main" $(( 210 + step * 30 )) $(( 150 + step * 20 ))
  xdotool windowmove "$pl" $(( 600 + step * 10 )) $(( 400 + step * 10 ))
done
hand_over "$work/music/d.wav"
wait_for 5 volume_is 0.550000 || fail "volume after the burst: $(pc volume 2>&1)"
wait_for 5 at "$main" 390,270 || fail "the main window is at $(corner "$main") after the burst"
wait_for 5 at "$pl" 660,460 || fail "the playlist is at $(corner "$pl") after the burst"
settle
kill_hard
[ "$(ini Playback Volume)" = 55 ] || fail "after the burst Volume is \"$(ini Playback Volume)\", not 55"
[ "$(ini General Left),$(ini General Top)" = 390,270 ] || fail "after the burst the main window at $(ini General Left),$(ini General Top)"
[ "$(ini Playlist Left),$(ini Playlist Top)" = 660,460 ] || fail "after the burst the playlist at $(ini Playlist Left),$(ini Playlist Top)"
[ "$(vpl_files | tail -n1)" = "$work/music/d.wav" ] && [ "$(vpl_files | wc -l)" -eq 4 ] \
  || fail "after the burst Playlist.vpl holds: $(vpl_files)"
ok "killed 2.5 s after a burst of changes: the last of each is kept"

# ---- killed at once after a change: the files are whole (old or new), and
# the next start reads them without a word.
for round in 1 2 3; do
  start "at-once-$round"
  hand_over "$work/music/e.wav"
  pc volume 0.2$round
  kill_hard
  n=$(vpl_files | wc -l) || fail "round $round: Playlist.vpl is not whole records"
  [ "$n" -ge 4 ] || fail "round $round: Playlist.vpl lost rows ($n)"
  [ "$(grep -c '=' "$config")" -eq 74 ] || fail "round $round: config.ini holds $(grep -c '=' "$config") keys"
done
start after-at-once
grep -qi 'could not be read' "$work/after-at-once.log" && fail "the next start could not read its files"
ok "killed at once after a change: config.ini and Playlist.vpl are whole and read again"

# ---- the exit save is as before: Quit writes both files and ends with 0
pc volume 0.64
dbus-send --session --dest=org.mpris.MediaPlayer2.velmora --type=method_call \
  /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit
wait_for 20 ended "$velmora" || fail "Quit did not end the program"
wait "$velmora" || fail "velmora ended with an error after Quit"
[ "$(ini Playback Volume)" = 64 ] || fail "the exit save did not write the volume"
ls -a "$work/program" | grep -q '\.velmora-' && fail "temporary files left: $(ls -a "$work/program")"
ok "the exit save writes as before and no temporary file is left"
echo "crash: passed"
