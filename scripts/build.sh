#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|asan|tsan|fuzz]
# release: everything, warnings as errors (build/release)
# asan:    everything but the benchmarks, windows included, with AddressSanitizer
#          + UBSan (build/asan)
# tsan:    the same with ThreadSanitizer (build/tsan); VELMORA_TSAN_TARGETS, a
#          list of targets, builds only those (scripts/tsan.sh names the tests
#          of the threaded parts)
# fuzz:    libFuzzer targets with clang (build/fuzz)
# VELMORA_BUILD_DIR puts the tree elsewhere than build/<kind>.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
jobs=${VELMORA_JOBS:-$(nproc)}
dir=${VELMORA_BUILD_DIR:-build/$kind}
targets=()
case "$kind" in
  release)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON >/dev/null
    ;;
  asan)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
      -DVELMORA_GUI=ON -DVELMORA_BENCH=OFF -DVELMORA_WERROR=ON >/dev/null
    ;;
  tsan)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON \
      -DVELMORA_GUI=ON -DVELMORA_BENCH=OFF -DVELMORA_WERROR=ON >/dev/null
    read -r -a targets <<< "${VELMORA_TSAN_TARGETS:-}"
    ;;
  fuzz)
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_FUZZ=ON -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF >/dev/null
    ;;
  *) echo "usage: scripts/build.sh [release|asan|tsan|fuzz]" >&2; exit 2 ;;
esac
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$jobs"
fi
