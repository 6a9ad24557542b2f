#!/usr/bin/env bash
# Builds the tests of the threaded parts with ThreadSanitizer (build/tsan, or
# VELMORA_BUILD_DIR) and runs them: the engine and its recorder, the network
# streams and the radio worker, the player, the converter, the visualizer's
# render threads and the hand-over of a second start. Any report fails the run.
#   scripts/tsan.sh            (VELMORA_JOBS sets the build's and the runs' jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${VELMORA_BUILD_DIR:-build/tsan}
jobs=${VELMORA_JOBS:-$(nproc)}
targets=(audio_tests audio_record_tests audio_net_tests options_radio_tests options_dsp_tests
         player_tests player_station_tests vis_plugin_tests desktop_handover_tests)
VELMORA_TSAN_TARGETS="${targets[*]}" bash scripts/build.sh tsan
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy VELMORA_FALLBACK_SINK="fakesink sync=true"
# A report makes the test program exit with 66 once it ends.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# The tests of exactly these programs (ctest's list of the others' tests would
# name programs this build leaves out).
pattern=$(for t in "${targets[@]}"; do
  "$tree/tests/"*"/$t" --gtest_list_tests | awk '/^[^ ]/{s=$1} /^  /{print s $1}'
done | sed 's/[][().*+?^$|\\]/\\&/g' | paste -sd'|')
# Left out: the three radio tests that time the UI thread's longest gap
# (under 100 ms), which the sanitizer's slowdown alone exceeds; the other
# radio worker tests run.
slow='RadioConnectionTest\.(AStationReportsItsHeadersAndWholeTitleThenPlays|AStalledOrLyingDownloadEndsTheWaitAndPlaysWhatCame|EveryFailedConnectionSaysWhyWithoutHoldingTheUiThread)'
ctest --test-dir "$tree" --output-on-failure -j "$jobs" --timeout 900 -R "^($pattern)\$" -E "^($slow)\$"
