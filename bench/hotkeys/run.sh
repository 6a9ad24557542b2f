#!/usr/bin/env bash
# Hot-key latency under a private Xvfb display (no window manager):
#   bench/hotkeys/run.sh [BUILD_DIR] [PRESSES]   (default build/release, 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build/release}" && pwd)
presses=${2:-200}
bench=$build/bench/hotkeys/hotkey_latency
[ -x "$bench" ] || { echo "build $build first (target hotkey_latency)" >&2; exit 1; }
source bench/xvfb-session.sh
start_xvfb_session hotkeys
"$bench" "$presses"
