#!/usr/bin/env bash
# The browser build's tests: scenarios played in headless Chromium, each checked for its exit
# status and its closing line, and the player's progress kept across two runs in one browser
# profile (and not there in a fresh one). Prints a line per check; a failure shows the run's output.
# Usage: scripts/web-test.sh [BUILD_DIR]   (the browser build, default build-web, already built)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$root/build-web}/site
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

check() {  # label, expected status, the runner's arguments...
  local label=$1 want=$2; shift 2
  python3 "$root/web/browser_run.py" scenario "$site" "$@" >"$work/out" 2>&1
  local got=$?
  if [ "$got" -eq "$want" ]; then
    passed=$((passed + 1))
    echo "ok: $label"
  else
    failed=$((failed + 1))
    echo "FAILED: $label (exit $got, expected $want)"
    cat "$work/out"
  fi
}

expect_line() {  # label, text the last run's output must hold
  if grep -q "$2" "$work/out"; then
    passed=$((passed + 1)) && echo "ok: $1"
  else
    failed=$((failed + 1)) && echo "FAILED: $1" && cat "$work/out"
  fi
}

for s in demo game_car_parking_first_level ads_reward_code_survives_a_restart; do
  check "scenario $s" 0 "$root/tests/scenarios/$s.yaml"
done
check "progress: the first run stores the volume" 0 "$root/tests/browser/progress_1_set_volume.yaml" --prefs "$work/profile"
check "progress: the second run in the same profile finds it" 0 "$root/tests/browser/progress_2_volume_kept.yaml" --prefs "$work/profile"
check "progress: a fresh profile has none of it" 1 "$root/tests/browser/progress_2_volume_kept.yaml" --prefs "$work/fresh"
check "refused storage: the game plays on" 0 "$root/tests/browser/progress_1_set_volume.yaml" --no-storage
expect_line "refused storage: the player is told" "does not let the game keep its progress"
# A browser that lacks what the game needs: the page says which, and the run is invalid.
demo=$root/tests/scenarios/demo.yaml
check "no WebGL 2: the run is invalid" 2 "$demo" --browser-flag=--disable-webgl --browser-flag=--disable-webgl2
expect_line "no WebGL 2: the page says so" "offers no WebGL 2"
# (V8 without its compilers exposes no WebAssembly.)
check "no WebAssembly: the run is invalid" 2 "$demo" --browser-flag=--js-flags=--jitless
expect_line "no WebAssembly: the page says so" "cannot run WebAssembly"
if python3 "$root/web/browser_run.py" sound "$site" >"$work/out" 2>&1; then
  passed=$((passed + 1)) && echo "ok: the page's sound starts on the first click"
else
  failed=$((failed + 1)) && echo "FAILED: the page's sound" && cat "$work/out"
fi
printf 'name: not a scenario\nsteps: 3\n' >"$work/bad.yaml"
check "an invalid scenario file exits 2" 2 "$work/bad.yaml"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
