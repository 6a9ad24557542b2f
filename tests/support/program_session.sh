# What the shell tests that drive the real program share; sourced with
#   source tests/support/program_session.sh NAME
# NAME prefixes every line the test prints. Gives:
#   $work         a folder of the test's own, removed at exit
#   pids+=(PID)   processes killed at exit
#   fail TEXT     says what failed, prints the logs in $work and exits 1
#                 (a test may define on_fail to add what it knows)
#   ok TEXT       says what passed
#   wait_tenths N CMD... / wait_for SECONDS CMD...
#                 waits until CMD succeeds, at most that long
#   ended PID     true once the process is gone
#   start_xvfb    an X server of the test's own (numbered by Xvfb itself, so
#                 parallel runs do not collide), a private runtime folder,
#                 SDL's dummy output and the fakesink fallback player
#   install_program BUILD_DIR
#                 a fresh program folder $work/program holding the executable

session_name=${1:?usage: source program_session.sh NAME}
work=$(mktemp -d "/tmp/velmora-$session_name-XXXXXX")
pids=()
session_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # One that does not end on SIGTERM is killed, so a hung program fails the
  # test instead of holding it.
  for p in "${pids[@]}"; do wait_tenths 50 ended "$p" || kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap session_cleanup EXIT
fail() {
  echo "$session_name: FAIL: $*" >&2
  for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done >&2
  declare -F on_fail >/dev/null && on_fail >&2
  exit 1
}
ok() { echo "$session_name: ok: $*"; }
wait_tenths() {
  local t=$1; shift
  while [ "$t" -gt 0 ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; t=$((t - 1)); done
  "$@" >/dev/null 2>&1
}
wait_for() { local s=$1; shift; wait_tenths $((s * 10)) "$@"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

start_xvfb() {
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
  exec 3>&-
  export DISPLAY=":$(head -n1 "$work/display")"
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export SDL_AUDIODRIVER=dummy
  export VELMORA_FALLBACK_SINK="fakesink sync=true"
  unset QT_QPA_PLATFORM
}

install_program() {
  mkdir "$work/program"
  cp "$1/src/app/velmora" "$work/program/"
}
