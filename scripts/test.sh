#!/usr/bin/env bash
# Installs what is missing, builds once and runs every test: formatting, unit
# and window tests (ctest), the smoke test of the real program under Xvfb,
# then the sanitizer build (ASan+UBSan, windows included): its tests and a
# scripted session of the real program that uses every window; the
# visualisation plug-ins under memcheck, the ThreadSanitizer tree's tests of
# the threaded parts and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VELMORA_JOBS:-$(nproc)}
step() { printf '\n== %s (%s)\n' "$1" "$(date +%T)"; }

step "dependencies"
bash scripts/deps.sh

step "formatting"
bash scripts/check-format.sh

step "release build"
bash scripts/build.sh release

step "unit and window tests"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy VELMORA_FALLBACK_SINK="fakesink sync=true"
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 300

step "smoke test"
(unset QT_QPA_PLATFORM; bash tests/smoke/smoke.sh build/release)

step "visualisation plug-ins under valgrind's memcheck"
(unset QT_QPA_PLATFORM; bash tests/vis_plugins/valgrind_plugins.sh build/release)

step "sanitizer build"
bash scripts/build.sh asan

step "sanitizer tests (unit and window tests)"
(source tests/sanitizers/env.sh
 ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600)

step "sanitizer session (every window of the real program)"
(unset QT_QPA_PLATFORM; bash tests/smoke/session.sh build/asan)

step "ThreadSanitizer build and the threaded parts' tests"
bash scripts/tsan.sh

step "fuzz targets on their seeds"
bash scripts/fuzz-ci.sh 6

step "all tests passed"
