#!/usr/bin/env bash
# The real program under Xvfb, its Radio tab connecting to a loopback server
# that trickles its answer a byte a second: a close request to the main
# window (as a window manager sends it) and a SIGTERM each end the program
# within a second (the connect would otherwise wait for the open's limit).
# The tab is driven with the mouse and keyboard through xdotool.
#   tests/options_radio_skins/radio_close.sh BUILD_DIR
# Exit 77 (skipped) when a tool is missing.
set -euo pipefail
build=$(cd "${1:?usage: radio_close.sh BUILD_DIR}" && pwd)
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "radio_close: $tool missing (bash scripts/deps.sh)"; exit 77; }
done

source "$(dirname "$0")/../support/program_session.sh" radio_close
now_ms() { date +%s%3N; }

# The server: each request is noted in requests.log; the answer's status
# line goes out a byte a second.
python3 - "$work" > "$work/server.log" 2>&1 <<'PY' &
import os, socket, sys, threading, time
work = sys.argv[1]
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(8)
open(work + "/port.tmp", "w").write(str(s.getsockname()[1]))
os.rename(work + "/port.tmp", work + "/port")
def serve(c):
    try:
        c.recv(4096)
        with open(work + "/requests.log", "a") as f:
            f.write("request\n")
        for b in b"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n":
            c.send(bytes([b]))
            time.sleep(1)
    except OSError:
        pass
    finally:
        c.close()
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
PY
pids+=($!)
disown $!
wait_tenths 50 test -s "$work/port" || fail "the server did not start"
url="http://127.0.0.1:$(cat "$work/port")/station"

start_xvfb
install_program "$build"

requests() { [ -f "$work/requests.log" ] && wc -l < "$work/requests.log" || echo 0; }

# One run: the program started, its Radio tab connecting, then ended by
# $1 ("close" or "term").
run() {
  local how=$1 velmora main options asked t0 t1
  "$work/program/velmora" > "$work/velmora-$how.log" 2>&1 &
  velmora=$!
  pids+=("$velmora")
  shown() { [ -n "$(xdotool search --all --onlyvisible --pid "$velmora" --name "$1" | head -n1)" ]; }
  wait_tenths 200 shown '^Velmora$' || fail "$how: no main window"
  main=$(xdotool search --all --onlyvisible --pid "$velmora" --name '^Velmora$' | head -n1)
  # The Options button in the title panel, then the Radio tab.
  xdotool mousemove --window "$main" 27 10 click 1
  wait_tenths 100 shown 'Options$' || fail "$how: the Options window did not open"
  options=$(xdotool search --all --onlyvisible --pid "$velmora" --name 'Options$' | head -n1)
  xdotool mousemove --window "$options" 251 36 click 1
  sleep 0.5
  # The address box: its text replaced by the trickling server's address,
  # then Connect.
  xdotool mousemove --window "$options" 110 226 click --repeat 3 1
  xdotool key --window "$options" ctrl+a
  xdotool type --window "$options" --delay 5 "$url"
  asked=$(requests)
  xdotool mousemove --window "$options" 277 226 click 1
  wait_tenths 100 sh -c "[ \$( [ -f '$work/requests.log' ] && wc -l < '$work/requests.log' || echo 0) -gt $asked ]" ||
    fail "$how: Connect did not reach the server"
  sleep 1.5 # the connect waits for the answer's status line
  kill -0 "$velmora" 2>/dev/null || fail "$how: the program ended by itself"

  t0=$(now_ms)
  if [ "$how" = term ]; then
    kill -TERM "$velmora"
  else
    "$build/tests/smoke/x11_close_request" "$main" || fail "$how: no close request sent"
  fi
  wait_tenths 150 sh -c "! kill -0 $velmora" || fail "$how: the program did not end within 15 s"
  t1=$(now_ms)
  wait "$velmora" 2>/dev/null || true
  echo "radio_close: $how during a connect: the program ended in $((t1 - t0)) ms"
  [ $((t1 - t0)) -lt 1000 ] || fail "$how: it took $((t1 - t0)) ms (more than 1 s)"
}

run term
if [ -x "$build/tests/smoke/x11_close_request" ]; then
  run close
else
  echo "radio_close: $build/tests/smoke/x11_close_request missing: the close request is not tried"
fi
echo "radio_close: ok"
