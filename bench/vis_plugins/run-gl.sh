#!/usr/bin/env bash
# Runs vis_plugin_bench on Qt's xcb platform against a private Xvfb, where the
# plug-ins can draw with Qt's OpenGL as well as with EGL's: it prints projectM's
# figures for both kinds of context beside the other runs.
#   bench/vis_plugins/run-gl.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?build directory}
bench="$build/bench/vis_plugins/vis_plugin_bench"
[ -x "$bench" ] || { echo "$bench is not built" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash scripts/deps.sh" >&2; exit 1; }
work=$(mktemp -d /tmp/velmora-vis-gl-XXXXXX)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1000); do [ -s "$work/display" ] && break; sleep 0.01; done
exec 3>&-
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$bench" "${2:-6}"
