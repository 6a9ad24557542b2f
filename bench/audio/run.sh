#!/usr/bin/env bash
# Audio engine benchmarks with peers run on the same input in the same run:
#  1. decode time of MP3, FLAC and Ogg to a WAV file: velmora-tool convert
#     beside `ffmpeg -i IN -f wav OUT`, once to a folder on disk and once to
#     tmpfs (/dev/shm), median of hyperfine runs (best of 3 without hyperfine),
#     and the ratio ours / ffmpeg's (1.0 or less = at least as fast). Ours
#     replaces its output safely (temporary file, flush to disk, rename);
#     ffmpeg writes in place without a flush;
#  2. playback against the wall clock: an endless stream played for a while
#     on SDL's dummy and disk drivers, heard seconds / wall seconds (1.0 =
#     keeps time);
#  3. CPU share of one core while playing a 192 kbit/s MP3 in real time to the
#     dummy device, without and with tempo +10 %, against `ffmpeg -re -i IN
#     -f null -` (real-time decode with no output), and resident memory.
# Usage: bench/audio/run.sh [BUILD_DIR]   (default build/release)
# VELMORA_BENCH_DISK names the folder on disk (default: the build folder).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
tool=$build/src/tool/velmora-tool
player=$build/bench/audio/audio_playback_bench
clock=$build/bench/audio/audio_clock_bench
for exe in "$tool" "$player" "$clock"; do
  [ -x "$exe" ] || { echo "build $build first (targets velmora-tool, audio_playback_bench, audio_clock_bench)" >&2; exit 1; }
done
disk=$(mktemp -d -p "${VELMORA_BENCH_DISK:-$build}" audio-bench.XXXXXX)
shm=""
if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then shm=$(mktemp -d -p /dev/shm audio-bench.XXXXXX); fi
trap 'rm -rf "$disk" ${shm:+"$shm"}' EXIT
work=$disk
seconds=120
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=$seconds" \
  -f lavfi -i "anoisesrc=d=$seconds:a=0.1" \
  -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 "$work/src.wav"
ffmpeg -v error -y -i "$work/src.wav" -c:a libmp3lame -b:a 192k "$work/a.mp3"
ffmpeg -v error -y -i "$work/src.wav" -c:a flac "$work/a.flac"
ffmpeg -v error -y -i "$work/src.wav" -c:a libvorbis -q:a 5 "$work/a.ogg"

now() { date +%s.%N; }
# Prints "OURS PEER" (seconds) for two commands run alternately on the same input.
timeBoth() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N -w 2 -r 10 --export-json "$work/times.json" "$1" "$2" >/dev/null 2>&1
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(r[0]["median"], r[1]["median"])' "$work/times.json"
  else
    local a b
    a=$(best $1); b=$(best $2)
    echo "$a $b"
  fi
}
best() { # best wall time of 3 runs of a command, in seconds
  local best="" t0 t1
  for _ in 1 2 3; do
    t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (m == "" || d < m) ? d : m }')
  done
  echo "$best"
}

echo "== decode to WAV ($seconds s of stereo audio; x real time; ratio = our time / ffmpeg's)"
printf '%-6s %-6s %10s %10s %10s %10s %7s\n' target format velmora ffmpeg "ours(ms)" "ffmpeg(ms)" ratio
for target in disk${shm:+ tmpfs}; do
  out=$disk; [ "$target" = tmpfs ] && out=$shm
  for f in mp3 flac ogg; do
    read -r ours peer < <(timeBoth "$tool convert $work/a.$f $out/ours.wav" \
      "ffmpeg -v error -y -i $work/a.$f -f wav $out/peer.wav")
    awk -v t="$target" -v f="$f" -v o="$ours" -v p="$peer" -v s="$seconds" \
      'BEGIN { printf "%-6s %-6s %9.1fx %9.1fx %10.1f %10.1f %7.2f\n", t, f, s / o, s / p, o * 1000, p * 1000, o / p }'
  done
done

echo "== playback against the wall clock (heard / wall seconds; 20 s each)"
SDL_AUDIODRIVER=dummy "$clock" 20
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$clock" 20 2>/dev/null
SDL_AUDIODRIVER=dummy "$clock" 20 48000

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
