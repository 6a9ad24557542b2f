#!/usr/bin/env bash
# Start-up with a big skin stored in config.ini: the time from starting the
# real program to its main window being shown and the peak resident memory
# (VmHWM) once it is, for no stored skin, a skin whose style sheet is at the
# 1 MiB limit, and sheets of 2.2 MB and 22 MB (refused: the built-in skin
# starts and one message says so). Under a private Xvfb with SDL's dummy
# audio driver; the message box is answered by closing the program.
#   bench/options_radio_skins/skin-start.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build/release}" && pwd)
[ -x "$build/src/app/velmora" ] || { echo "build $build first (target velmora)" >&2; exit 1; }
source bench/xvfb-session.sh
start_xvfb_session skin-start
now() { date +%s.%N; }

# A valid sheet of about N bytes: one rule per line for every widget, each
# its own colour (Qt matches every rule against every widget it styles).
sheet() { # bytes file
  python3 - "$1" "$2" <<'PY'
import sys
size, path = int(sys.argv[1]), sys.argv[2]
out, i = [], 0
total = 0
while total < size:
    line = "QWidget { color: #%06x; }\n" % (i % 0xffffff)
    out.append(line); total += len(line); i += 1
open(path, "w").write("".join(out)[:size].rsplit("\n", 1)[0] + "\n")
PY
}

printf '%-28s %14s %16s\n' "stored skin" "window (ms)" "peak RSS (MiB)"
for case in none limit:1048000 big:2200000 huge:22000000; do
  name=${case%%:*}
  rm -rf "$work/program"
  mkdir -p "$work/program"
  cp "$build/src/app/velmora" "$work/program/"
  if [ "$name" != none ]; then
    mkdir -p "$work/program/Skins/$name"
    sheet "${case#*:}" "$work/program/Skins/$name/skin.qss"
    printf '[Options]\nLoadSkins=%s\n' "$name" > "$work/program/config.ini"
  fi
  mkdir -m 700 "$work/runtime-$name"
  t0=$(now)
  XDG_RUNTIME_DIR="$work/runtime-$name" "$work/program/velmora" > "$work/$name.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  main_window() { xdotool search --all --onlyvisible --pid "$pid" --name '^Velmora$' 2>/dev/null | head -n1; }
  has_window() { [ -n "$(main_window)" ]; }
  if wait_for 120 has_window; then
    t1=$(now)
    shown=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
  else
    shown="none in 120 s"
  fi
  peak=$(awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null || echo "?")
  kill -TERM "$pid" 2>/dev/null || true
  wait_for 10 sh -c "! kill -0 $pid" || kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-28s %14s %16s\n' "$name (${case#*:} bytes)" "$shown" "$peak"
done
