#!/usr/bin/env bash
# Equalizer benchmarks: figures, not pass or fail.
#  1. the band curve's redraw on its 232 x 32 strip (goal: under 20 us);
#  2. how soon a gain slider move is heard in SDL's disk driver's file,
#     against the output buffer + 15 ms;
#  3. CPU share of one core while playing a file in real time (dummy device)
#     with every effect on (ten bands, gain compressor, reverb, automatic
#     gain) beside the same file with them off;
#  4. the chain alone on the same 60 s file as fast as the machine can:
#     velmora-tool convert with the ten bands, gain, reverb and automatic
#     gain, beside the same convert without effects and beside SoX running
#     the same chain (ten equalizer bands of 2.5 octaves, a compander with
#     10 ms attack, 200 ms release, 3:1 above -20 dB and the gain, a reverb),
#     as CPU seconds per second of audio (x 100 = the share of one core it
#     would take in real time). SoX's effects are not ours sample for sample;
#     the chain is the same in kind and size;
#  5. the preset window with 10,000, 30,000 and 100,000 presets: the file's
#     reading, the time from show() until the list is filled (goal: 100,000
#     within 1 s), a save and a delete through its buttons, and the UI
#     thread's longest stretch without its event loop (goal: under 100 ms).
# Usage: bench/equalizer/run.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
dir=$build/bench/equalizer
tool=$build/src/tool/velmora-tool
for exe in "$dir/equalizer_curve_bench" "$dir/equalizer_latency_bench" "$dir/equalizer_cpu_bench" "$dir/equalizer_preset_bench" "$tool"; do
  [ -x "$exe" ] || { echo "build $build first (equalizer_curve_bench, equalizer_latency_bench, equalizer_cpu_bench, equalizer_preset_bench, velmora-tool)" >&2; exit 1; }
done
command -v sox >/dev/null || { echo "sox is missing (scripts/deps.sh)" >&2; exit 1; }
work=$(mktemp -d /tmp/velmora-eq-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
seconds=60
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth "$seconds" sine 220 sine 1000 sine 5000 pinknoise vol 0.5

echo "== curve redraw"
"$dir/equalizer_curve_bench" --benchmark_min_time=0.5 2>/dev/null | grep BM_

echo "== a gain slider move heard (disk driver, paced; 5 runs)"
QT_QPA_PLATFORM=offscreen "$dir/equalizer_latency_bench" 5 2>/dev/null

echo "== CPU share of one core while playing ($seconds s file, 20 s each, dummy device)"
SDL_AUDIODRIVER=dummy "$dir/equalizer_cpu_bench" "$work/a.wav" 20 off
SDL_AUDIODRIVER=dummy "$dir/equalizer_cpu_bench" "$work/a.wav" 20 on

echo "== the chain as fast as possible (CPU seconds per second of audio; best of 3)"
cpu() { # user + system seconds of a command, best of 3
  local best="" t
  for _ in 1 2 3; do
    t=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | tail -1 | awk '{ print $1 + $2 }')
    best=$(awk -v a="$t" -v m="$best" 'BEGIN { print (m == "" || a < m) ? a : m }')
  done
  echo "$best"
}
bands="-9,-6,-3,0,3,6,3,0,-3,-6"
plain=$(cpu "$tool" convert "$work/a.wav" "$work/plain.wav")
ours=$(cpu "$tool" convert "$work/a.wav" "$work/ours.wav" --eq "$bands" --gain -4 --reverb 10 --autogain)
# The same settings in SoX's words: band gains = -position / 3 dB, gain +2 dB.
eqs=""
i=0
for hz in 30 62 125 250 500 1000 2000 4000 8000 16000; do
  i=$((i + 1)); p=$(echo "$bands" | cut -d, -f$i)
  eqs="$eqs equalizer $hz 2.5o $(( -p / 3 ))"
done
# shellcheck disable=SC2086
peer=$(cpu sox "$work/a.wav" "$work/peer.wav" $eqs compand 0.01,0.2 -20,-20,0,-13.3 2 reverb 50 50 100)
awk -v s="$seconds" -v p="$plain" -v o="$ours" -v q="$peer" 'BEGIN {
  printf "convert, no effects:   %.4f\n", p / s
  printf "convert, all effects:  %.4f   (effects alone %.4f)\n", o / s, (o - p) / s
  printf "sox, the same chain:   %.4f\n", q / s
  printf "ratio ours / sox (whole run): %.2f\n", o / q }'

echo "== the preset window with many presets (ms)"
QT_QPA_PLATFORM=offscreen "$dir/equalizer_preset_bench" 10000 30000 100000 2>/dev/null
