#!/usr/bin/env bash
# The runtime folder against a real second local user (nobody), with
# XDG_RUNTIME_DIR unset and a temporary folder of the test's own (TMPDIR):
#   tests/desktop/runtime_folder.sh BUILD_DIR
# - nobody takes the usual name first (a folder, then a link): the player
#   starts in a private folder of its own, and a second start with a file
#   still finds the first copy's lock and socket and hands the file over;
# - the player runs as nobody where the usual name is root's and nothing can
#   be made: it says which folder is in the way and why, never
#   "Error memory allocation.", and ends with 1.
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail
build=$(cd "${1:?usage: runtime_folder.sh BUILD_DIR}" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "runtime-folder: needs root to act as a second user"; exit 77; }
for tool in setpriv sox; do
  command -v "$tool" >/dev/null || { echo "runtime-folder: $tool missing (bash scripts/deps.sh)"; exit 77; }
done
id nobody >/dev/null 2>&1 || { echo "runtime-folder: no user nobody"; exit 77; }

source "$(dirname "$0")/../support/program_session.sh" runtime-folder
chmod 755 "$work"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }

unset XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy VELMORA_FALLBACK_SINK="fakesink sync=true"
install_program "$build"
mkdir "$work/music"
chmod -R a+rX "$work/program"
sox -n -r 44100 -c 2 -b 16 "$work/music/tone.wav" synth 20 sine 440 vol 0.3

# ---- another user holds the usual name: the player falls back and copies agree
for planted in folder link; do
  export TMPDIR="$work/tmp-$planted"
  mkdir -m 1777 "$TMPDIR"
  usual="$TMPDIR/velmora-0"
  if [ $planted = folder ]; then
    as_nobody mkdir -m 777 "$usual"
  else
    mkdir -m 700 "$work/victim"; as_nobody ln -s "$work/victim" "$usual"
  fi
  "$work/program/velmora" > "$work/first-$planted.log" 2>&1 &
  first=$!; pids+=($first)
  socket_made() { compgen -G "$TMPDIR/velmora-0.??????/Velmora.socket"; }
  wait_for 30 socket_made || fail "$planted: the player did not start in a folder of its own"
  folder=$(dirname "$(socket_made)")
  [ "$(stat -c '%u %a %F' "$folder")" = "0 700 directory" ] \
    || fail "$planted: $folder is $(stat -c '%u %a %F' "$folder")"
  grep -q "$usual .*another user\|$usual .*symbolic link" "$work/first-$planted.log" \
    || fail "$planted: no word on why $usual was passed over"
  timeout 20 "$work/program/velmora" "$work/music/tone.wav" > "$work/second-$planted.log" 2>&1 \
    || fail "$planted: the second start did not hand its file over"
  [ ! -s "$work/second-$planted.log" ] || fail "$planted: the second start said something"
  [ "$(stat -c %U "$usual")" = nobody ] || fail "$planted: the planted $usual was changed"
  [ -z "$(ls -A "$work/victim" 2>/dev/null)" ] || fail "$planted: something went through the link"
  kill -TERM "$first"; wait "$first" || true
  ok "another user's $planted at $usual: the player starts in $folder and a second start hands over"
done

# ---- nothing usable: the message names the folder and the cause
export TMPDIR="$work/tmp-closed"
mkdir -m 755 "$TMPDIR"             # root's, closed to nobody
mkdir -m 700 "$TMPDIR/velmora-$(id -u nobody)"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
  env HOME="$work" "$work/program/velmora" > "$work/closed.log" 2>&1 &
closed=$!; pids+=($closed)
said() { grep -q "cannot start" "$work/closed.log"; }
wait_for 30 said || fail "no message when no runtime folder can be had"
grep -q "velmora-$(id -u nobody) belongs to another user (root)" "$work/closed.log" \
  || fail "the message does not name the folder and its owner"
grep -q "Permission denied" "$work/closed.log" || fail "the message does not say why nothing was made"
! grep -q "Error memory allocation" "$work/closed.log" || fail "a folder problem called a memory error"
kill -TERM "$closed" 2>/dev/null || true   # the message box is open: a termination closes it
code=0; wait "$closed" || code=$?
[ $code -eq 1 ] || fail "the player ended with $code, not 1"
ok "no runtime folder: the message says $(grep -o 'cannot start.*' "$work/closed.log" | head -n1)"
