#!/usr/bin/env bash
# The visualisation plug-ins under valgrind's memcheck, on the offscreen
# (surfaceless EGL) path the tests use: projectM started, switched to other
# presets, torn down and started again (stopped while it loads, while it
# switches and while it draws; two runners in quick succession); libvisual's
# bumpscope, analyzer and jess started, switched and stopped; the visualizer
# window with projectM through full screen and back, its close button and
# its end while projectM draws; a stuck plug-in and one still ending when the
# next starts. The drivers are the plug-in and window tests themselves.
#   tests/vis_plugins/valgrind_plugins.sh BUILD_DIR [--x11]
# BUILD_DIR: a release build with vis_plugin_tests and vis_window_tests.
# --x11: the window's runs once more on Qt's xcb platform under a private
# Xvfb, where the plug-ins draw with Qt's OpenGL contexts as in the program
# on a desktop (about a minute more).
# Exits 0 when memcheck reports no error, 1 otherwise (each report is
# printed). Leaks are not looked for here (the GL driver, projectM and
# libvisual keep blocks until the end of the process; the leak check of the
# sanitizer build covers ours).
#
# Mesa draws with softpipe here, not llvmpipe: llvmpipe's JIT-compiled code
# reads whole vectors past its rows and LLVM's own code trips memcheck
# (hundreds of reports that are not faults), and its compiling takes most of
# the time under valgrind. The plug-ins' code paths are the same on both.
# What remains of the driver's and the plug-in libraries' reports is named
# in valgrind.supp beside this script.
set -uo pipefail
build=${1:?build directory}
x11=no
[ "${2:-}" = "--x11" ] && x11=yes
here=$(cd "$(dirname "$0")" && pwd)
plugins="$build/tests/vis_plugins/vis_plugin_tests"
window="$build/tests/vis_plugins/vis_window_tests"
for program in "$plugins" "$window"; do
  [ -x "$program" ] || { echo "$program is not built" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is missing: bash scripts/deps.sh" >&2; exit 1; }

work=$(mktemp -d /tmp/velmora-vis-valgrind-XXXXXX)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$work/home"
mkdir -p "$HOME"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy VELMORA_FALLBACK_SINK="fakesink sync=true"
export GALLIUM_DRIVER=softpipe LIBGL_ALWAYS_SOFTWARE=1
# Everything runs some 50 times slower: the tests wait up to this long.
export VELMORA_VIS_TEST_WAIT=600

status=0
total_start=$SECONDS
# run NAME PROGRAM GTEST_FILTER
run() {
  local name=$1 program=$2 filter=$3 log="$work/$1.log" start=$SECONDS rc=0
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=40 \
    --fair-sched=yes --suppressions="$here/valgrind.supp" \
    "$program" --gtest_filter="$filter" > "$log" 2>&1 || rc=$?
  local errors hidden tests
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n1)
  hidden=$(sed -n 's/.*ERROR SUMMARY: .*(suppressed: \([0-9]* from [0-9]*\)).*/\1/p' "$log" | tail -n1)
  tests=$(grep -c '^\[       OK \]' "$log" || true)
  printf '%-10s %4d s  %2d tests passed  memcheck errors: %s (suppressed: %s)\n' \
    "$name" $((SECONDS - start)) "$tests" "${errors:-none reported}" "${hidden:-?}"
  if [ "$rc" -ne 0 ] || [ "${errors:-1}" != 0 ]; then
    status=1
    echo "---- $name: exit $rc; its output:" >&2
    cat "$log" >&2
  fi
}

run runner "$plugins" "PluginRunner.ProjectM*:PluginRunner.TwoRunners*:PluginRunner.Actors*:PluginRunner.AStuck*:PluginRunner.AThreadStillEnding*"
windowTests="VisualizerWindowTest.ProjectMThroughFullScreenCloseAndTheWindowsEnd:VisualizerWindowTest.ActorsThroughFullScreenAndBack:VisualizerWindowTest.TheAnalyzerDrawsThePlayingSongAndTheBackgroundAfterIt"
run window "$window" "$windowTests"
if [ "$x11" = yes ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash scripts/deps.sh" >&2; exit 1; }
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 1000); do [ -s "$work/display" ] && break; sleep 0.01; done
  exec 3>&-
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
  run window-x11 "$window" "$windowTests"
fi
echo "valgrind_plugins: $((SECONDS - total_start)) s in all"
[ "$status" -eq 0 ] && echo "valgrind_plugins: memcheck clean" || echo "valgrind_plugins: memcheck found errors" >&2
exit "$status"
