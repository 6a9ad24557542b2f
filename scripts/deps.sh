#!/usr/bin/env bash
# Installs every Debian package Velmora needs to build, run and test.
# Idempotent: packages already present are not touched.
# Usage: deps.sh [--bench]   (--bench adds the peers the benchmarks compare
# against; neither the build nor the tests need them)
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # toolkit
  qt6-base-dev libgl-dev libegl-dev libgl1-mesa-dri
  # the interface font the windows are laid out for
  fonts-liberation
  # audio engine
  libsdl2-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libmpcdec-dev libopenmpt-dev libfluidsynth-dev timgm6mb-soundfont
  libsoundtouch-dev libfftw3-dev libcdio-dev libcdio-paranoia-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-libav
  libcurl4-openssl-dev
  # LADSPA plug-in host and its test plug-ins; internet radio test server
  ladspa-sdk swh-plugins tap-plugins cmt icecast2
  # visualisation plug-in hosts: projectM presets and libvisual actors
  libprojectm-dev projectm-data libvisual-0.4-dev libvisual-0.4-plugins
  # global keys, desktop
  libx11-dev libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev
  # fixtures and independent readers used by the tests
  ffmpeg sox lame vorbis-tools flac wavpack speex musepack-tools
  default-jre-headless libjmac-java openmpt123 njam-data biniax2-data
  libtag1-dev eyed3
  # window and smoke tests
  xvfb xauth xdotool x11-utils imagemagick python3
  # the visualisation plug-ins under memcheck (tests/vis_plugins/valgrind_plugins.sh)
  valgrind
  # a window manager for the hot-key and window-snapping tests under Xvfb
  openbox
  # a desktop sound server of the tests' own (playback heard through its monitor)
  pulseaudio pulseaudio-utils
  # the desktop's readers and clients the desktop tests check the player with
  desktop-file-utils xdg-utils libglib2.0-bin playerctl lintian appstream
  # a private session bus with a screen-saver service of the tests' own, and
  # dbus-send, which calls the media controls from outside
  dbus-daemon dbus-bin python3-dbus python3-gi
)
if [ "${1:-}" = "--bench" ]; then
  # peer players of the CPU benchmark (bench/cpu)
  PACKAGES+=(mpv)
  # running our tools beside their peers (bench/audio)
  PACKAGES+=(hyperfine)
  # idle players beside ours (bench/hotkeys)
  PACKAGES+=(audacious qmmp)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps.sh: installing ${missing[*]}" >&2
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
