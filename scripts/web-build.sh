#!/usr/bin/env bash
# Builds what is missing of the browser build in BUILD_DIR (default build-web): the packages
# and the libraries the first time (scripts/web-deps.sh), then the game itself into
# BUILD_DIR/site. Set-up and build messages go to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-web}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
"$root/scripts/web-deps.sh" "$build" >&2
if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring the browser build in $build ..." >&2
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
  }
fi
# Built only when something changed since the last build (ninja's own check costs a second).
game=$build/site/stopline.js
stale=1
if [ -f "$game" ]; then
  newer=$(find "$root/src" "$root/web" "$root/assets" "$root/CMakeLists.txt" -newer "$game" -print -quit 2>/dev/null || true)
  [ -z "$newer" ] && stale=0
fi
if [ $stale -eq 1 ]; then
  echo "Building the game for the browser in $build ..." >&2
  ninja -C "$build" -j "${STOPLINE_WEB_JOBS:-$(nproc)}" stopline >&2
  touch "$game"
fi
