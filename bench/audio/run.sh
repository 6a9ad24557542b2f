#!/usr/bin/env bash
# Audio engine benchmarks with peers run on the same input in the same run:
#  1. decode throughput (x real time) of MP3, FLAC and Ogg: velmora-tool convert
#     against `ffmpeg -i IN -f wav OUT`, best of 3 runs each, and the time ratio
#     (ours / ffmpeg; 1.0 or less means at least as fast);
#  2. CPU share of one core while playing a 192 kbit/s MP3 in real time to the
#     dummy device, without and with tempo +10 %, against `ffmpeg -re -i IN
#     -f null -` (real-time decode with no output), and resident memory.
# Usage: bench/audio/run.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
tool=$build/src/tool/velmora-tool
player=$build/bench/audio/audio_playback_bench
[ -x "$tool" ] && [ -x "$player" ] || { echo "build $build first (targets velmora-tool, audio_playback_bench)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=120
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=$seconds,aformat=channel_layouts=stereo" \
  -f lavfi -i "anoisesrc=d=$seconds:a=0.1" -filter_complex amix=inputs=2 -ar 44100 "$work/src.wav"
ffmpeg -v error -y -i "$work/src.wav" -c:a libmp3lame -b:a 192k "$work/a.mp3"
ffmpeg -v error -y -i "$work/src.wav" -c:a flac "$work/a.flac"
ffmpeg -v error -y -i "$work/src.wav" -c:a libvorbis -q:a 5 "$work/a.ogg"

now() { date +%s.%N; }
best() { # best wall time of 3 runs of a command, in seconds
  local best="" t0 t1
  for _ in 1 2 3; do
    t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (m == "" || d < m) ? d : m }')
  done
  echo "$best"
}

echo "== decode throughput ($seconds s of audio; x real time; ratio = our time / ffmpeg's)"
printf '%-6s %12s %12s %8s\n' format velmora ffmpeg ratio
for f in mp3 flac ogg; do
  ours=$(best "$tool" convert "$work/a.$f" "$work/ours.wav")
  peer=$(best ffmpeg -v error -y -i "$work/a.$f" -f wav "$work/peer.wav")
  awk -v f="$f" -v o="$ours" -v p="$peer" -v s="$seconds" \
    'BEGIN { printf "%-6s %11.1fx %11.1fx %8.2f\n", f, s / o, s / p, o / p }'
done

echo "== playback CPU share of one core (30 s of a 192 kbit/s MP3, dummy device)"
export SDL_AUDIODRIVER=dummy
"$player" "$work/a.mp3" 30 0
"$player" "$work/a.mp3" 30 10
peer_cpu() { # user + system time of the peer over its wall time (bash's time keyword)
  local t0 t1 times
  t0=$(now)
  times=$( { TIMEFORMAT='%U %S'; time timeout 30 ffmpeg -v error -re -i "$work/a.mp3" -f null - >/dev/null 2>&1; } 2>&1 || true)
  t1=$(now)
  echo "$times" | tail -1 | awk -v a="$t0" -v b="$t1" \
    '{ printf "{\"peer\":\"ffmpeg -re -i a.mp3 -f null -\",\"process_cpu_percent\":%.3f}\n", ($1 + $2) / (b - a) * 100 }'
}
peer_cpu
