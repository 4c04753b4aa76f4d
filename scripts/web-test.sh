#!/usr/bin/env bash
# The browser build's tests: scenarios played in headless Chromium, each checked for its exit
# status and its closing line, and the player's progress kept across two runs in one browser
# profile (and not there in a fresh one). Prints a line per check; a failure shows the run's output.
# Checks that share nothing (each its own browser, profile and port) play side by side, as many
# at a time as there are cores (STOPLINE_WEB_JOBS); their lines are printed in this file's order.
# Usage: scripts/web-test.sh [BUILD_DIR]   (the browser build, default build-web, already built)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$root/build-web}/site
jobs=${STOPLINE_WEB_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Within a group: its own counts and the last run's output ($out).
check() {  # label, expected status, the runner's arguments...
  local label=$1 want=$2; shift 2
  python3 "$root/web/browser_run.py" scenario "$site" "$@" >"$out" 2>&1
  local got=$?
  if [ "$got" -eq "$want" ]; then
    passed=$((passed + 1))
    echo "ok: $label"
  else
    failed=$((failed + 1))
    echo "FAILED: $label (exit $got, expected $want)"
    cat "$out"
  fi
}

expect_line() {  # label, text the last run's output must hold
  if grep -q "$2" "$out"; then
    passed=$((passed + 1)) && echo "ok: $1"
  else
    failed=$((failed + 1)) && echo "FAILED: $1" && cat "$out"
  fi
}

# Plays a group of checks (a function) in its own folder, beside the other groups.
groups=()
group() {  # function
  local dir=$work/group-${#groups[@]}
  mkdir -p "$dir"
  groups+=("$dir")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  (
    out=$dir/out dir=$dir passed=0 failed=0
    "$1"
    echo "$passed $failed" >"$dir/counts"
  ) >"$dir/log" 2>&1 &
}

demo=$root/tests/scenarios/demo.yaml
first_car_park() { check "scenario game_car_parking_first_level" 0 "$root/tests/scenarios/game_car_parking_first_level.yaml"; }
reward_code() { check "scenario ads_reward_code_survives_a_restart" 0 "$root/tests/scenarios/ads_reward_code_survives_a_restart.yaml"; }
demo_scenario() { check "scenario demo" 0 "$demo"; }
progress() {
  check "progress: the first run stores the volume" 0 "$root/tests/browser/progress_1_set_volume.yaml" --prefs "$dir/profile"
  check "progress: the second run in the same profile finds it" 0 "$root/tests/browser/progress_2_volume_kept.yaml" --prefs "$dir/profile"
  check "progress: a fresh profile has none of it" 1 "$root/tests/browser/progress_2_volume_kept.yaml" --prefs "$dir/fresh"
}
refused_storage() {
  check "refused storage: the game plays on" 0 "$root/tests/browser/progress_1_set_volume.yaml" --no-storage
  expect_line "refused storage: the player is told" "does not let the game keep its progress"
}
# A browser that lacks what the game needs: the page says which, and the run is invalid.
no_webgl() {
  check "no WebGL 2: the run is invalid" 2 "$demo" --browser-flag=--disable-webgl --browser-flag=--disable-webgl2
  expect_line "no WebGL 2: the page says so" "offers no WebGL 2"
}
# (V8 without its compilers exposes no WebAssembly.)
no_wasm() {
  check "no WebAssembly: the run is invalid" 2 "$demo" --browser-flag=--js-flags=--jitless
  expect_line "no WebAssembly: the page says so" "cannot run WebAssembly"
}
sound() {
  if python3 "$root/web/browser_run.py" sound "$site" >"$out" 2>&1; then
    passed=$((passed + 1)) && echo "ok: the page's sound starts on the first click"
  else
    failed=$((failed + 1)) && echo "FAILED: the page's sound" && cat "$out"
  fi
}
invalid_scenario() {
  printf 'name: not a scenario\nsteps: 3\n' >"$dir/bad.yaml"
  check "an invalid scenario file exits 2" 2 "$dir/bad.yaml"
}

for g in demo_scenario first_car_park reward_code progress refused_storage no_webgl no_wasm sound invalid_scenario; do
  group "$g"
done
wait
passed=0 failed=0
for dir in "${groups[@]}"; do
  cat "$dir/log"
  if read -r p f <"$dir/counts" 2>/dev/null; then
    passed=$((passed + p)) failed=$((failed + f))
  else
    failed=$((failed + 1)) && echo "FAILED: a group of checks stopped before its end"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
