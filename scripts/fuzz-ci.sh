#!/usr/bin/env bash
# A short fuzz run of every libFuzzer target on its seeds, for CI:
#   scripts/fuzz-ci.sh [SECONDS_PER_TARGET]      (default 6)
# Builds only the fuzz targets (clang, ASan+UBSan; the tree build.sh's fuzz
# case configures, or VELMORA_FUZZ_BUILD), then runs each target for the given
# time from its seeds (fuzz/*/corpus/<target>/ or corpus/<last part of the
# name>/). New inputs go to a scratch folder, so the seeds do not grow.
# Fails when a target crashes, leaks, hangs (one input over 20 s), trips
# UBSan or fails to start; the input that did it is kept under
# fuzz/corpus-work/ci/ (not committed) and its path printed.
# Assumes scripts/deps.sh has run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-6}
build=${VELMORA_FUZZ_BUILD:-build/fuzz}
jobs=${VELMORA_JOBS:-$(nproc)}

started=$(date +%s)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target velmora_fuzzers
echo "fuzz-ci: built in $(($(date +%s) - started)) s"

mapfile -t targets < <(find "$build/fuzz" -type f -perm -u+x -not -path '*/CMakeFiles/*' | sort)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz-ci: no fuzz targets were built" >&2; exit 1; }

artifacts="$PWD/fuzz/corpus-work/ci"
rm -rf "$artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d /tmp/velmora-fuzz-ci-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for exe in "${targets[@]}"; do
  t=$(basename "$exe")
  seeds=()
  for dir in fuzz/*/corpus/"$t" fuzz/*/corpus/"${t##*_}"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  [ ${#seeds[@]} -gt 0 ] || echo "fuzz-ci: $t has no seeds"
  mkdir -p "$scratch/$t"
  log="$artifacts/$t.log"
  rc=0
  "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$t-" "$scratch/$t" "${seeds[@]}" > "$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$rc" -eq 0 ]; then
    echo "fuzz-ci: ok   $t (${runs:-?} runs, ${#seeds[@]} seed folder(s))"
  else
    failed+=("$t")
    echo "fuzz-ci: FAIL $t (exit $rc); log $log" >&2
    tail -n 40 "$log" >&2
    for crash in "$artifacts/$t"-*; do
      [ -f "$crash" ] && echo "fuzz-ci: input that failed: $crash" >&2
    done
  fi
done
echo "fuzz-ci: $((${#targets[@]} - ${#failed[@]}))/${#targets[@]} targets clean," \
  "$(($(date +%s) - started)) s in all"
[ ${#failed[@]} -eq 0 ] || { echo "fuzz-ci: failed: ${failed[*]}" >&2; exit 1; }
