#!/usr/bin/env bash
# The Debian package: tests/desktop/package_test.sh BUILD_DIR
# Builds the .deb, checks what dpkg-deb shows of it, unpacks it into a fresh
# root, validates its desktop entry, metainfo and MIME package with the
# desktop's own tools, starts the unpacked program under Xvfb, and runs
# lintian (an error fails; warnings are listed). Exit 77 when a tool is missing.
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "package: $tool missing (bash scripts/deps.sh)"; exit 77; }
done
work=$(mktemp -d /tmp/velmora-package-XXXXXX)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "package: FAIL: $*" >&2; exit 1; }
ok() { echo "package: ok: $*"; }

deb=$(bash "$here/scripts/package.sh" "$build" "$work")
[ -f "$deb" ] || fail "no package built"
info=$(dpkg-deb --info "$deb")
grep -q '^ Package: velmora$' <<<"$info" || fail "package name: $info"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
for lib in libqt6widgets6 libqt6dbus6 libsdl2-2.0-0 libavcodec59 libtag1v5 qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# Every package named is one Debian has (they are all installed here).
for p in $(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/|.*//' | tr -d ' '); do
  dpkg-query -W "$p" >/dev/null 2>&1 || fail "Depends names $p, which is not installed here"
done
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in usr/bin/velmora usr/bin/velmora-tool usr/share/applications/velmora.desktop \
         usr/share/icons/hicolor/scalable/apps/velmora.svg usr/share/icons/hicolor/48x48/apps/velmora.png \
         usr/share/mime/packages/velmora.xml usr/share/metainfo/velmora.metainfo.xml \
         usr/share/man/man1/velmora.1.gz usr/share/man/man1/velmora-tool.1.gz \
         usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz \
         usr/share/doc/velmora/USER-GUIDE.md usr/share/velmora/icons/velmora-file-0.png; do
  grep -qx "./$f" <<<"$contents" || fail "the package lacks /$f"
done
ok "dpkg-deb shows the programs, data and computed dependencies"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/velmora.desktop" || fail "desktop entry"
appstream=$(appstreamcli validate --no-net "$root/usr/share/metainfo/velmora.metainfo.xml" 2>&1 || true)
grep -q '^E:' <<<"$appstream" && fail "appstreamcli: $appstream"
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/velmora.xml" "$work/mime/packages/"
update-mime-database "$work/mime" > /dev/null 2>&1 || fail "update-mime-database refused the MIME package"
grep -q 'audio/x-velmora-playlist:\*\.vpl' "$work/mime/globs2" || fail "no .vpl glob"
zcat "$root/usr/share/man/man1/velmora.1.gz" | grep -q '^\.TH VELMORA 1' || fail "man page"
ok "desktop-file-validate, appstreamcli and update-mime-database accept the files"

# The unpacked program starts and shows its window.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"; mkdir "$HOME"
unset QT_QPA_PLATFORM
"$root/usr/bin/velmora" > "$work/run.log" 2>&1 &
prog=$!
pids+=($prog)
shown=""
for _ in $(seq 200); do
  shown=$(xdotool search --all --onlyvisible --pid "$prog" --name '^Velmora$' 2>/dev/null | head -n1 || true)
  [ -n "$shown" ] && break
  sleep 0.1
done
[ -n "$shown" ] || { cat "$work/run.log" >&2; fail "the unpacked program showed no window"; }
kill -TERM "$prog"; wait "$prog" || true
"$root/usr/bin/velmora-tool" --version | grep -q "velmora-tool" || fail "velmora-tool"
ok "the unpacked programs run"

report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true)
[ -n "$report" ] && echo "$report"
grep -q '^E:' <<<"$report" && fail "lintian reports errors"
ok "lintian: no errors, $(grep -c '^W:' <<<"$report" || true) warnings"
