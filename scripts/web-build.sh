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
if ! ninja -C "$build" -n stopline 2>/dev/null | grep -q "no work to do"; then
  echo "Building the game for the browser in $build ..." >&2
  ninja -C "$build" -j "${STOPLINE_WEB_JOBS:-$(nproc)}" stopline >&2
fi
