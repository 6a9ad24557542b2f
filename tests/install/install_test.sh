#!/usr/bin/env bash
# install_test.sh BUILD_DIR WITH_GUI(0|1): installs the build under a fresh
# prefix and runs the installed programs from there.
set -euo pipefail
build=$1 gui=$2
prefix=$(mktemp -d /tmp/velmora-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/velmora-tool share/velmora/velmora.desktop.in share/velmora/Skins \
         share/icons/hicolor/scalable/apps/velmora.svg share/doc/velmora/README.md; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ "$gui" = 1 ] && { [ -x "$prefix/bin/velmora" ] || fail "missing bin/velmora"; }

# The installed tool reads a file on its own, away from the build tree.
wav="$prefix/tone.wav"
ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=1 -ar 22050 "$wav"
out=$(cd / && "$prefix/bin/velmora-tool" info "$wav")
grep -q '"rate":22050' <<<"$out" || fail "velmora-tool info printed: $out"
echo "install: ok"
