#!/usr/bin/env bash
# velmora-tool on inputs that cannot be read (a folder, a link to a file whose
# read fails, a link loop, and for tags and info a missing file): each command
# exits 1 with the system's reason on standard error, never aborts, and prints
# nothing on standard output. ToolUnreadableFilesTest.sh VELMORA_TOOL
set -euo pipefail
tool=$1
work=$(mktemp -d /tmp/velmora-tool-unreadable-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# expect REASON COMMAND ARGS...
expect() {
  local reason=$1 rc=0
  shift
  "$tool" "$@" >"$work/out" 2>"$work/err" || rc=$?
  if [ "$rc" -ne 1 ] || ! grep -qF "$reason" "$work/err" || [ -s "$work/out" ]; then
    echo "FAIL: velmora-tool $* (exit $rc, wanted 1 with \"$reason\")" >&2
    sed 's/^/  stderr: /' "$work/err" >&2
    failures=$((failures + 1))
  fi
}

for name in config.ini x.m3u Playlist.vpl list.pls song.mp3; do
  mkdir -p "$work/folder" "$work/mem" "$work/loop"
  mkdir "$work/folder/$name"
  ln -s /proc/self/mem "$work/mem/$name"
  ln -s "$work/loop/$name" "$work/loop/$name"
done

for kind in folder:"Is a directory" mem:"Input/output error" loop:"Too many levels of symbolic links"; do
  dir=$work/${kind%%:*} reason=${kind#*:}
  expect "$reason" config "$dir/config.ini" --screen 1920x1080
  expect "$reason" playlist "$dir/x.m3u"
  expect "$reason" playlist "$dir/Playlist.vpl"
  expect "$reason" playlist "$dir/list.pls"
  expect "$reason" playlist "$dir/x.m3u" "$work/out.vpl"
  expect "$reason" tags "$dir/song.mp3"
  expect "$reason" tags "$dir/song.mp3" --set id3v1.Title=X
  if [ "${kind%%:*}" = mem ]; then
    expect "$reason" info "$dir/song.mp3"
  else
    expect "is not a file" info "$dir/song.mp3"
  fi
done
expect "No such file or directory" tags "$work/missing.mp3"
expect "is not a file" info "$work/missing.mp3"
[ ! -e "$work/out.vpl" ] || { echo "FAIL: a failed conversion wrote its output" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo ok
