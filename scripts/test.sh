#!/usr/bin/env bash
# Installs what is missing, builds once and runs every test: formatting, unit
# and window tests (ctest), the sanitizer build of the core tests, and the
# smoke test of the real program under Xvfb.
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

step "sanitizer build and core tests"
bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600

step "smoke test"
unset QT_QPA_PLATFORM
bash tests/smoke/smoke.sh build/release

step "all tests passed"
