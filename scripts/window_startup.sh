#!/usr/bin/env bash
# How long the window takes to show its first frame, against a bare SDL + OpenGL 3.3 window
# that clears once and swaps (built here from a few lines of C++), and what the game's window
# holds in memory after it. Run under a display, e.g.:
#   LP_NUM_THREADS=2 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a scripts/window_startup.sh [RUNS]
# Prints the median of RUNS (default 7) for each, in milliseconds from exec to exit after the
# first frames (the game: --frame-cost 1 --at 0, which boots, draws the first frame twice and
# exits). STOPLINE_BINARY picks another build of the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
game_binary=${STOPLINE_BINARY:-$root/build/stopline}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/bare.cpp" <<'CPP'
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <GL/gl.h>
int main() {
  SDL_Init(SDL_INIT_VIDEO);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* w = SDL_CreateWindow("bare", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext c = SDL_GL_CreateContext(w);
  glClearColor(0.2f, 0.3f, 0.4f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(w);
  glFinish();
  SDL_GL_DeleteContext(c);
  SDL_DestroyWindow(w);
  SDL_Quit();
}
CPP
c++ -O2 "$tmp/bare.cpp" -o "$tmp/bare" $(sdl2-config --cflags --libs) -lGL
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timed() {  # command...: milliseconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
bare=$(for _ in $(seq "$runs"); do timed "$tmp/bare"; done | median)
game=$(for _ in $(seq "$runs"); do timed "$game_binary" --frame-cost 1 --at 0; done | median)
echo "bare SDL + GL window, first frame: $bare ms (median of $runs)"
echo "the game's window, first frame:    $game ms (median of $runs), $(awk "BEGIN {printf \"%.1f\", $game / $bare}")x"
