#!/usr/bin/env bash
# bench/desktop/run.sh BUILD_DIR [RUNS]: the desktop citizen's latencies under
# Xvfb on a private session bus, the player writing its sound to a file
# (SDL's disk driver, paced in real time):
#  - hand-over: from starting `velmora FILE` as a second copy to the first
#    sound of FILE in the running copy's output (median of RUNS, default 10);
#  - MPRIS2 PlayPause to the PropertiesChanged with the new status.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELMORA_IN_BUS:-}" ]; then
  VELMORA_IN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
. "$here/../xvfb-session.sh"
start_xvfb_session desktop
command -v playerctl >/dev/null || { echo "playerctl is missing: bash scripts/deps.sh" >&2; exit 1; }
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"
mkdir "$work/program"
cp "$build/src/app/velmora" "$work/program/"
"$work/program/velmora" > "$work/first.log" 2>&1 &
pids+=($!)
on_bus() { playerctl -l 2>/dev/null | grep -qx velmora; }
wait_for 20 on_bus || { echo "the player did not appear on the bus" >&2; exit 1; }

python3 - "$work/program/velmora" "$work/a.mp3" "$SDL_DISKAUDIOFILE" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
program, song, out, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def status():
    return subprocess.run(["playerctl", "-p", "velmora", "status"], capture_output=True, text=True).stdout.strip()
def first_sound(since):
    # The first non-zero byte written after offset `since` (the file is
    # truncated when the device opens again: then from its start).
    try:
        with open(out, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            f.seek(since if size >= since else 0)
            return any(f.read())
    except FileNotFoundError:
        return False
times = []
for i in range(runs):
    subprocess.run(["playerctl", "-p", "velmora", "stop"])
    while status() != "Stopped":
        time.sleep(0.01)
    time.sleep(0.6)  # what the output still held has been written
    since = os.path.getsize(out) if os.path.exists(out) else 0
    t0 = time.monotonic()
    second = subprocess.Popen([program, song], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not first_sound(since):
        if time.monotonic() - t0 > 10:
            sys.exit("no sound within 10 s")
        time.sleep(0.002)
    t = (time.monotonic() - t0) * 1000
    second.wait()
    times.append(t)
    print(f"run {i + 1:2d}: {t:7.1f} ms")
print(f"hand-over from a second start to sound: median {statistics.median(times):.1f} ms over {runs} runs "
      f"(min {min(times):.1f}, max {max(times):.1f})")
PY
# The player is playing now: PlayPause alternates pause and play.
"$build/bench/desktop/mpris_latency_bench" "$runs"
# "Associate" with all 39 boxes into a temporary XDG tree.
"$build/bench/desktop/associate_bench" "$here/../../resources/icons" "$runs"
