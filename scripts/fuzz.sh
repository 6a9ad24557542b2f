#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for a while:
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Seeds come from fuzz/<library>/corpus/<target>/ and are copied to a work
# folder (fuzz/corpus-work/, not committed), so runs do not grow the seeds.
# Crashes, leaks and hangs (an input over 20 s) are left in fuzz/corpus-work/
# as crash-*, leak-* and timeout-* files.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/deps.sh
bash scripts/build.sh fuzz
# Every executable the fuzz tree builds is a target, whatever its name.
mapfile -t targets < <(if [ $# -gt 0 ]; then printf '%s\n' "$@"; else
  find build/fuzz/fuzz -type f -perm -u+x -not -path '*/CMakeFiles/*' -printf '%f\n' | sort; fi)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets were built" >&2; exit 1; }
# A UBSan report stops the run like a crash does.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
status=0
for t in "${targets[@]}"; do
  exe=$(find build/fuzz/fuzz -type f -name "$t" -perm -u+x -not -path '*/CMakeFiles/*' | head -n1)
  [ -n "$exe" ] || { echo "fuzz.sh: no target $t" >&2; status=1; continue; }
  work="fuzz/corpus-work/$t"
  mkdir -p "$work"
  for seeds in fuzz/*/corpus/"$t" fuzz/*/corpus/"${t##*_}"; do
    [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  done
  echo "== $t ($seconds s)"
  if ! (cd "$work" && "$OLDPWD/$exe" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 . 2>&1 | tail -n 5); then
    status=1
  fi
done
exit $status
