#!/usr/bin/env bash
# The skins' and the radio's figures: re-skinning the seven windows, a
# station's first sound on loopback, the UI thread while a dead server is tried,
# and the real program's start with a big skin stored (skin-start.sh).
#   bench/options_radio_skins/run.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
  "$build/bench/options_radio_skins/options_reskin_bench" "$PWD"
SDL_AUDIODRIVER=dummy "$build/bench/options_radio_skins/options_radio_bench"
bash bench/options_radio_skins/skin-start.sh "$build"
