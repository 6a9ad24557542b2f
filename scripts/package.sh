#!/usr/bin/env bash
# Builds the Debian package of a build tree: scripts/package.sh [BUILD_DIR] [OUT_DIR]
# (default build/release and the build tree). The package holds what
# `cmake --install` puts under /usr; its library dependencies are computed
# by dpkg-shlibdeps. Check it with tests/desktop/package_test.sh.
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
out=$(mkdir -p "${2:-$build}" && cd "${2:-$build}" && pwd)
cmake --build "$build" -j "$(nproc)" >&2
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/cpack" \
  -D CPACK_INSTALL_PREFIX=/usr -D CPACK_PACKAGING_INSTALL_PREFIX=/usr > "$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/cpack/velmora_*.deb)
mv "$deb" "$out/"
rm -rf "$out/cpack"
echo "$out/$(basename "$deb")"
