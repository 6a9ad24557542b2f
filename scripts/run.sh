#!/usr/bin/env bash
# Installs what is missing, builds the player (Release) and starts it with the
# given files, folders or playlists: scripts/run.sh [files...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/deps.sh"
bash "$here/build.sh" release >&2
exec "$here/../build/release/src/app/velmora" "$@"
