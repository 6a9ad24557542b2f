#!/usr/bin/env bash
# The "Music Ripper" converter's goals, with peers on the same input:
#  1. a 10-minute MP3 to WAV: our converter beside `velmora-tool convert` and
#     `ffmpeg -i IN -f wav OUT` (best of 3 wall times; ratio ours / peer,
#     1.0 or less = at least as fast), and to MP3 and Ogg beside velmora-tool;
#  2. the UI thread's 33 ms timer while the tab converts the same file to WAV
#     and to MP3 (the goal: the longest gap under 50 ms);
#  3. the CPU one LADSPA amplifier costs on 44.1 kHz stereo (goal: < 0.2 %).
# Usage: bench/options_dsp/run.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
tool=$build/src/tool/velmora-tool
ours=$build/bench/options_dsp/options_convert_bench
timer=$build/bench/options_dsp/options_ripper_timer_bench
amp=$build/bench/options_dsp/bench_ladspa_amp
for exe in "$tool" "$ours" "$timer" "$amp"; do
  [ -x "$exe" ] || { echo "build $build first (velmora-tool, options_convert_bench, options_ripper_timer_bench, bench_ladspa_amp)" >&2; exit 1; }
done
work=$(mktemp -d -p "$build" convert-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
seconds=600
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=$seconds" \
  -f lavfi -i "anoisesrc=d=$seconds:a=0.1" \
  -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -c:a libmp3lame -b:a 192k "$work/a.mp3"

now() { date +%s.%N; }
best() { # best wall time of 3 runs of a command, in seconds
  local best="" t0 t1
  for _ in 1 2 3; do
    t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (m == "" || d < m) ? d : m }')
  done
  echo "$best"
}

echo "== a $seconds s MP3 converted (wall seconds, best of 3; ratio = ours / peer)"
printf '%-5s %10s %12s %10s %9s %9s\n' to ours velmora-tool ffmpeg "/tool" "/ffmpeg"
for to in wav mp3 ogg; do
  o=$(best "$ours" "$work/a.mp3" "$work/ours.$to")
  t=$(best "$tool" convert "$work/a.mp3" "$work/tool.$to")
  if [ "$to" = wav ]; then
    f=$(best ffmpeg -v error -y -i "$work/a.mp3" -f wav "$work/peer.wav")
  else
    f=""
  fi
  awk -v to="$to" -v o="$o" -v t="$t" -v f="$f" 'BEGIN {
    if (f == "") printf "%-5s %10.3f %12.3f %10s %9.2f %9s\n", to, o, t, "-", o / t, "-";
    else printf "%-5s %10.3f %12.3f %10.3f %9.2f %9.2f\n", to, o, t, f, o / t, o / f }'
done

echo "== the UI thread's 33 ms timer while the tab converts (goal: longest gap < 50 ms)"
for to in wav mp3; do
  printf '%-4s ' "$to"
  QT_QPA_PLATFORM=offscreen "$timer" "$work/a.mp3" "$work/tab.$to"
done

echo "== one LADSPA plug-in in the chain (goal: under 0.2 % of a core)"
"$amp"
