#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|asan|fuzz]
# release: everything, warnings as errors (build/release)
# asan:    core libraries and their tests with AddressSanitizer + UBSan (build/asan)
# fuzz:    libFuzzer targets with clang (build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
jobs=${VELMORA_JOBS:-$(nproc)}
case "$kind" in
  release)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON >/dev/null
    ;;
  asan)
    cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
      -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF -DVELMORA_WERROR=ON >/dev/null
    ;;
  fuzz)
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_FUZZ=ON -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF >/dev/null
    ;;
  *) echo "usage: scripts/build.sh [release|asan|fuzz]" >&2; exit 2 ;;
esac
cmake --build "build/$kind" -j "$jobs"
