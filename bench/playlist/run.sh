#!/usr/bin/env bash
# Playlist figures beside a peer player: bench/playlist/run.sh [BUILD_DIR]
#  1. playlist_bench: adding a 100,000-file folder tree (one walk, and the
#     36 walks for contrast), reading and writing 100,000-entry .vpl, PLS and
#     M3U files, searching 100,000 rows, resident memory of the list.
#  2. playlist_window_load: the real window opening the 100,000-entry M3U,
#     drawing and scrolling, and the process's resident memory.
#  3. Audacious (Debian's, installed here when missing) started under Xvfb on
#     the same M3U with no sound output in use, timed until its CPU settles,
#     with its resident memory then; and the ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
root=${VELMORA_BENCH_ROOT:-/tmp/velmora-bench-playlist}
mkdir -p "$root"

echo "== playlist core (100,000 entries)"
"$build/bench/playlist/playlist_bench" --root "$root" --benchmark_min_time=0.2
echo
echo "== playlist window (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/playlist/playlist_window_load" --root "$root" \
  | tee "$root/ours.txt"
m3u="$root/window.m3u"

echo
echo "== peer: Audacious loading the same $(grep -vc '^#' "$m3u") entries"
if ! command -v audacious >/dev/null; then
  as_root=(); [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
    audacious audacious-plugins xvfb >/dev/null
fi
work=$(mktemp -d /tmp/velmora-bench-peer-XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
# A fresh profile, no sound device: the list is only loaded (--enqueue), never played.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local"
export XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
python3 - "$m3u" "$root/ours.txt" <<'PY'
import os, re, subprocess, sys, time
m3u, ours = sys.argv[1], sys.argv[2]
tick = os.sysconf("SC_CLK_TCK")
def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick
def rss(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0
# Audacious alone (an empty list) first, to know its start-up cost.
def run(args):
    start = time.monotonic()
    p = subprocess.Popen(["audacious"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    last_cpu, last_change = 0.0, start
    while True:
        time.sleep(0.05)
        if p.poll() is not None:
            break
        c = cpu(p.pid)
        now = time.monotonic()
        if c > last_cpu + 0.02:
            last_cpu, last_change = c, now
        if now - last_change > 3.0:
            break
    memory = rss(p.pid) if p.poll() is None else 0.0
    p.terminate()
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
    return last_change - start, last_cpu, memory
base_wall, base_cpu, base_rss = run([])
wall, cpu_s, memory = run(["-e", m3u])
print(f"audacious: start-up alone {base_wall:.2f} s, {base_rss:.0f} MB")
print(f"audacious: with the list {wall:.2f} s until its CPU settled ({cpu_s:.2f} s CPU), "
      f"resident {memory:.0f} MB")
text = open(ours).read()
ours_ms = float(re.search(r"drew the first screen in (\d+) ms", text).group(1))
ours_mb = float(re.search(r"resident ([\d.]+) MB", text).group(1))
load = max(wall - base_wall, 0.001)
print(f"ratio: Velmora opens the list in {ours_ms / 1000:.3f} s against Audacious's "
      f"{load:.2f} s beyond its start-up ({load / (ours_ms / 1000):.0f}x), "
      f"{ours_mb:.0f} MB against {memory:.0f} MB resident")
PY
