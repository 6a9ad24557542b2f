#!/usr/bin/env bash
# Smoke test of the real program: tests/smoke/smoke.sh BUILD_DIR
# Starts velmora under Xvfb from an empty program folder, starts a second copy
# (which must say so and end without touching the first), closes the first
# with a real close request and checks what it wrote at exit.
set -euo pipefail
build=$(cd "${1:?usage: smoke.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/program_session.sh" smoke
# Where a program that is still running hangs, for the record.
on_fail() {
  for p in "${pids[@]:1}"; do
    kill -0 "$p" 2>/dev/null && command -v gdb >/dev/null &&
      gdb -p "$p" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(#|Thread)'
  done
}

# Starts another copy of the program that must show a message (closed by the
# user) and end with the given exit code.
expect_message_and_end() {
  local name=$1 message=$2 code=$3 pid rc=0
  "$work/program/velmora" > "$work/$name.log" 2>&1 &
  pid=$!
  pids+=($pid)
  wait_for 20 has_window "$pid" || fail "$name: no message shown"
  grep -qF "$message" "$work/$name.log" || fail "$name: not the message \"$message\""
  # The user closes the box. A close request rather than a key: keys sent by
  # xdotool can stay held in the server and auto-repeat into the next box.
  # Sent until the box is gone, since one sent before it is mapped is lost.
  answer() {
    for w in $(xdotool search --pid "$1" 2>/dev/null); do "$build/tests/smoke/x11_close_request" "$w"; done
    wait_tenths 3 ended "$1"
  }
  wait_for 20 answer "$pid" || fail "$name: the program did not end"
  wait "$pid" || rc=$?
  [ "$rc" -eq "$code" ] || fail "$name: exit code $rc, not $code"
}
has_window() { [ -n "$(xdotool search --pid "$1" 2>/dev/null | head -n1)" ]; }

start_xvfb

# An empty program folder holding only the executable.
install_program "$build"
[ -e "$work/program/config.ini" ] && fail "program folder not empty"

"$work/program/velmora" > "$work/first.log" 2>&1 &
first=$!
pids+=($first)
main_window() { xdotool search --all --pid "$first" --name '^Velmora$' 2>/dev/null | head -n1; }
has_main_window() { [ -n "$(main_window)" ]; }
wait_for 20 has_main_window || fail "no window \"Velmora\""
win=$(main_window)
ok "main window $win is up"

# A second copy says "Velmora is already running" and ends; the first stays.
expect_message_and_end second "Velmora is already running" 0
kill -0 "$first" || fail "the first copy died"
[ "$(main_window)" = "$win" ] || fail "the first copy's window changed"
ok "second copy refused, first untouched"

# A click on "Pl" shows the playlist window (kept as visible at exit).
xdotool mousemove --window "$win" 16 64 click 1
playlist_shown() {
  [ -n "$(xdotool search --all --onlyvisible --pid "$first" --name '^Playlist$' 2>/dev/null | head -n1)" ]
}
wait_for 10 playlist_shown || fail "\"Pl\" did not show the playlist"
ok "Pl shows the playlist"

# A real close request ends the program, which writes its files on the way out.
"$build/tests/smoke/x11_close_request" "$win"
wait_for 20 ended "$first" || fail "the close request did not end the program"
wait "$first" || fail "velmora exited with an error"
ok "closed by a close request"

config="$work/program/config.ini"
[ -f "$config" ] || fail "no config.ini after exit"
keys=$(awk '/^\[/{s=substr($0,2,length($0)-2); next} /=/{split($0,a,"="); print s "/" a[1]}' "$config")
expected=$("$build/src/tool/velmora-tool" config "$config" | python3 -c '
import json, sys
for section, keys in json.load(sys.stdin).items():
    for key in keys:
        if (section, key) != ("EQ", "Gain"):
            print(section + "/" + key)')
[ "$(echo "$keys" | wc -l)" -eq 74 ] || fail "config.ini holds $(echo "$keys" | wc -l) keys, not 74"
[ "$keys" = "$expected" ] || fail "config.ini keys are not in table order: $(diff <(echo "$keys") <(echo "$expected") | head -5)"
sections=$(grep '^\[' "$config" | tr -d '[]' | tr '\n' ' ')
[ "$sections" = "General Playback EQGen EQ Playlist VisGen Options " ] || fail "sections: $sections"
grep -qx 'Visible=1' <(awk '/^\[Playlist\]/{p=1; next} /^\[/{p=0} p' "$config") \
  || fail "the playlist's visibility was not saved"
ok "config.ini has the 74 keys in order"

# The close query saved the playlist too: whole 339-byte records.
vpl="$work/program/Playlist.vpl"
[ -f "$vpl" ] || fail "no Playlist.vpl after exit"
[ $(( $(stat -c %s "$vpl") % 339 )) -eq 0 ] || fail "Playlist.vpl is not whole 339-byte records"
ok "Playlist.vpl written at exit"

# A real mouse click on the time label of a playing file switches it to the
# remaining time, and "- hh:mm:ss" is shown whole. The label is read from
# screenshots of the main window: the left edge of its ink (the text is
# right-aligned, its digits all of one width) must move left by the "- " and
# stay clear of the label's left edge (a cut text touches it).
sox -n -r 44100 -c 2 -b 16 "$work/Tone.wav" synth 30 sine 440 vol 0.3 || fail "clock: no tone"
printf '[General]\nTime Format=0\n[Playlist]\nVisible=1\nTop=40\nLeft=40\n' \
  > "$work/program/config.ini"
"$work/program/velmora" "$work/Tone.wav" > "$work/clock.log" 2>&1 &
clock=$!
pids+=($clock)
clock_window() { xdotool search --all --onlyvisible --pid "$clock" --name "^$1\$" 2>/dev/null | head -n1; }
clock_up() { [ -n "$(clock_window Velmora)" ] && [ -n "$(clock_window Playlist)" ]; }
wait_for 20 clock_up || fail "clock: the main window and the playlist did not show"
cwin=$(clock_window Velmora)
# Row 0 of the list: a double-click plays it.
xdotool mousemove --window "$(clock_window Playlist)" 60 31 click --repeat 2 --delay 80 1
# The time label: 56 x 14 at 50,46 of the main window (controls panel 0,25,
# title panel 32,3, label 18,18).
label_shot() { import -window "$cwin" png:- | convert png:- -crop 56x14+50+46 +repage "$@"; }
label_ink() { label_shot -colorspace gray -threshold 50% -format '%@' info:; }
label_pixels() { label_shot -format '%#' info:; }
idle=$(label_pixels)
time_moved() { [ "$(label_pixels)" != "$idle" ]; }
wait_for 10 time_moved || fail "clock: the time did not move (nothing plays?)"
before=$(label_ink)
xdotool mousemove --window "$cwin" 78 53 click 1
ink_left() { echo "$1" | cut -d+ -f2; }
# The next tick of the position timer writes the remaining time.
dash_shown() { after=$(label_ink); [ "$(ink_left "$after")" -le $(( $(ink_left "$before") - 4 )) ]; }
wait_for 5 dash_shown || fail "clock: no \"- \" in front after the click (ink $before, then $after)"
[ "$(ink_left "$after")" -ge 1 ] || fail "clock: the remaining time is cut at the left (ink $after)"
ok "a click on the time label shows the remaining time whole (ink $before, then $after)"
"$build/tests/smoke/x11_close_request" "$cwin"
wait_for 20 ended "$clock" || fail "clock: the close request did not end the program"
wait "$clock" || fail "clock: velmora exited with an error"
grep -qx 'Time Format=1' "$work/program/config.ini" || fail "clock: the time format was not kept"
rm -f "$work/program/config.ini" "$work/program/Playlist.vpl"

# A termination signal (a session logging out) closes the program the same
# way: it ends cleanly and saves its settings.
rm -f "$work/program/config.ini"
"$work/program/velmora" > "$work/term.log" 2>&1 &
term=$!
pids+=($term)
term_window() { [ -n "$(xdotool search --all --pid "$term" --name '^Velmora$' 2>/dev/null | head -n1)" ]; }
wait_for 20 term_window || fail "term: no window \"Velmora\""
kill -TERM "$term"
wait_for 20 ended "$term" || fail "term: SIGTERM did not end the program"
wait "$term" || fail "term: the program ended with an error after SIGTERM"
[ -f "$work/program/config.ini" ] || fail "term: no config.ini after SIGTERM"
ok "SIGTERM closes the program and saves its settings"

# A close of the main window while the tag editor is open (a window that
# only hides when it is closed) still ends the program.
printf '[Playlist]\nVisible=1\nTop=300\nLeft=20\nWidth=400\nHeight=173\n' > "$work/program/config.ini"
"$work/program/velmora" "$work/Tone.wav" > "$work/editor.log" 2>&1 &
editor=$!
pids+=($editor)
editor_window() { xdotool search --all --onlyvisible --pid "$editor" --name "^$1\$" 2>/dev/null | head -n1; }
has_editor_window() { [ -n "$(editor_window "$1")" ]; }
wait_for 20 has_editor_window Playlist || fail "editor: no playlist"
sleep 0.5
# The first row's menu, then "File IDTags".
epl=$(editor_window Playlist)
xdotool mousemove --window "$epl" 60 31 click 1
sleep 0.3
xdotool mousemove --window "$epl" 60 31 click 3
sleep 0.5
xdotool key Down Return
wait_for 10 has_editor_window 'Tags Editor' || fail "editor: the tag editor did not open"
"$build/tests/smoke/x11_close_request" "$(editor_window Velmora)"
wait_for 20 ended "$editor" || fail "editor: closing the main window did not end the program while the tag editor was open"
wait "$editor" || fail "editor: the program ended with an error"
ok "closing the main window ends the program while the tag editor is open"

# Windows of a process that are mapped, by title.
visible_windows() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null; }
one_visible() { [ "$(visible_windows "$1" '^Velmora$' | wc -l)" -eq 1 ]; }
two_visible() { [ "$(visible_windows "$1" '^Velmora$' | wc -l)" -ge 2 ]; }

# No sound output at all: "Initiallization failed" is shown above everything
# (the splash is gone), and the program runs on once the box is answered.
rm -f "$work/program/config.ini"
SDL_AUDIODRIVER=no-such-driver "$work/program/velmora" > "$work/nooutput.log" 2>&1 &
noout=$!
pids+=($noout)
wait_for 20 one_visible "$noout" || fail "nooutput: no message shown"
grep -qF "Initiallization failed" "$work/nooutput.log" || fail "nooutput: not the message"
[ -z "$(xdotool search --all --onlyvisible --name '^Velmora 1\.2$' 2>/dev/null)" ] \
  || fail "nooutput: the splash is shown with the message"
box=$(visible_windows "$noout" '^Velmora$')
main_shown() { one_visible "$noout" && [ "$(visible_windows "$noout" '^Velmora$')" != "$box" ]; }
# Sent until the box is gone: a request sent while it is being mapped is lost.
answer_box() {
  visible_windows "$noout" '^Velmora$' | grep -qx "$box" && "$build/tests/smoke/x11_close_request" "$box"
  wait_tenths 3 main_shown
}
wait_for 20 answer_box || fail "nooutput: no main window after the message"
sleep 0.5 # part of what is tested: the program does not end by itself within this time
kill -0 "$noout" 2>/dev/null || fail "nooutput: the program ended"
ok "without sound output the program says so and runs on"
"$build/tests/smoke/x11_close_request" "$(visible_windows "$noout" '^Velmora$')"
wait_for 20 ended "$noout" || fail "nooutput: the close request did not end the program"
wait "$noout" || fail "nooutput: exited with an error"
[ -f "$work/program/config.ini" ] || fail "nooutput: no config.ini after exit"

# A termination signal while the start-up message is open: the box closes,
# the settings are saved and the program ends.
rm -f "$work/program/config.ini"
SDL_AUDIODRIVER=no-such-driver "$work/program/velmora" > "$work/termbox.log" 2>&1 &
termbox=$!
pids+=($termbox)
wait_for 20 one_visible "$termbox" || fail "termbox: no message shown"
kill -TERM "$termbox"
wait_for 20 ended "$termbox" || fail "termbox: SIGTERM did not end the program while a box was open"
wait "$termbox" || fail "termbox: the program ended with an error"
[ -f "$work/program/config.ini" ] || fail "termbox: no config.ini after SIGTERM"
ok "SIGTERM ends the program while a message box is open, settings saved"

# A full disk: files may not grow past 1 KB (a write past it fails as on a
# full disk). A close by the user shows the failed save and keeps running; a
# termination signal while that box is open ends the program, with the
# failure on standard error, the old config.ini untouched and exit code 1.
printf '[Kept]\nNote=%s\n' "$(head -c 1500 /dev/zero | tr '\0' 'x')" > "$work/program/config.ini"
before=$(md5sum < "$work/program/config.ini")
( trap '' XFSZ; ulimit -f 1; exec "$work/program/velmora" ) > "$work/full.log" 2>&1 &
full=$!
pids+=($full)
wait_for 20 one_visible "$full" || fail "full: no main window"
# Sent until the box shows: a request sent while the window is being mapped is lost.
close_until_box() {
  one_visible "$full" && "$build/tests/smoke/x11_close_request" "$(visible_windows "$full" '^Velmora$')"
  wait_tenths 3 two_visible "$full"
}
wait_for 20 close_until_box || fail "full: the failed save was not shown"
kill -TERM "$full"
wait_for 20 ended "$full" || fail "full: SIGTERM did not end the program"
rc=0; wait "$full" || rc=$?
[ "$rc" -eq 1 ] || fail "full: exit code $rc, not 1"
grep -qF "config.ini" "$work/full.log" || fail "full: the failed save is not on standard error"
[ "$(md5sum < "$work/program/config.ini")" = "$before" ] || fail "full: config.ini changed"
ok "SIGTERM with a full disk reports the failed save and ends, old files intact"
rm -f "$work/program/config.ini"

# A lock that cannot be made (a folder in its place): a message that names
# the file and the cause, and the program ends.
rm -f "$XDG_RUNTIME_DIR/Velmora"
mkdir "$XDG_RUNTIME_DIR/Velmora"
expect_message_and_end nolock "Velmora cannot start: the lock file $XDG_RUNTIME_DIR/Velmora cannot be opened: Is a directory." 1
ok "a lock that cannot be made ends the program and says why"
echo "smoke: passed"
