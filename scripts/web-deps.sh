#!/usr/bin/env bash
# Sets up what the browser build needs: Debian's emscripten (and Chromium for the browser
# tests), then the game's libraries compiled to WebAssembly from their Debian source packages.
# The sources come through apt-get source with a private sources list kept in the build folder
# (the system's own apt sources are left as they are); nothing is downloaded from anywhere else.
# Each library is built once per build folder: a stamp file marks it done.
# Usage: scripts/web-deps.sh BUILD_DIR      (the libraries go into BUILD_DIR/libs/prefix)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:?usage: scripts/web-deps.sh BUILD_DIR}" && cd "$1" && pwd)
libs=$build/libs
prefix=$libs/prefix
jobs=${STOPLINE_WEB_JOBS:-$(nproc)}
# emscripten's JavaScript tools load Debian's node modules (acorn), wherever node comes from.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

packages=(emscripten dpkg-dev xz-utils cmake ninja-build make tcl chromium python3)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# name:source package (the order they are built in)
wanted=(sdl2:libsdl2 bullet:bullet sqlite:sqlite3 yaml:yaml-cpp fmt:fmtlib spdlog:spdlog imgui:imgui stb:libstb
  json:nlohmann-json3 tinygltf:tinygltf)
todo=()
for w in "${wanted[@]}"; do
  [ -f "$prefix/.built-${w%%:*}" ] || todo+=("$w")
done
[ ${#todo[@]} -eq 0 ] && exit 0

mkdir -p "$prefix/include" "$prefix/lib" "$libs/src" "$libs/work"
log=$libs/build.log  # the source downloads; each library's build has a log of its own
: >"$log"
fail() {
  echo "scripts/web-deps.sh: $1 (the log: $log)" >&2
  tail -30 "$log" >&2
  exit 1
}

# The private apt: source entries for the same Debian archives the system installs from.
apt=$libs/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root")
if [ ! -f "$apt/updated" ]; then
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(LABEL)' 'Created-By: Packages' |
    awk '$4 ~ /^Debian/ && $3 == "main" { print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " $1 " " $2 " main" }' |
    sort -u >"$apt/sources.list"
  [ -s "$apt/sources.list" ] || fail "the system's apt sources name no Debian archive to take source packages from"
  echo "Reading the Debian source package lists into $apt ..."
  apt-get "${apt_opts[@]}" update >>"$log" 2>&1 || fail "apt-get update with the private sources list failed"
  touch "$apt/updated"
fi

# Unpacks a source package once; prints its folder.
source_of() {  # source package
  local dir
  dir=$(find "$libs/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" -print -quit)
  if [ -z "$dir" ]; then
    (cd "$libs/src" && apt-get "${apt_opts[@]}" source "$1" >>"$log" 2>&1) || fail "apt-get source $1 failed"
    dir=$(find "$libs/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" -print -quit)
  fi
  [ -n "$dir" ] || fail "apt-get source $1 unpacked nothing"
  echo "$dir"
}

# Every library shares the game's code generation: threads (the game's workers run on web
# workers) and emscripten's exceptions.
# The optimisation goes in the Release flags only: the configure checks' test programs are
# linked without it, which halves the time of each (SDL's configure links some 300 of them).
flags="-pthread -fexceptions"
cmake_web() {  # source dir, build dir, cmake args...
  local src=$1 dir=$2; shift 2
  emcmake cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1 &&
    ninja -C "$dir" -j "$jobs" >>"$log" 2>&1 && ninja -C "$dir" install >>"$log" 2>&1
}

# The sources first, one at a time (apt-get), then the builds.
for w in "${todo[@]}"; do source_of "${w#*:}" >/dev/null; done

# Builds one library into the prefix; its output goes into a log of its own.
build_lib() {  # name:source package
  local name=${1%%:*} pkg=${1#*:} started=$SECONDS src work log=$libs/build-${1%%:*}.log
  : >"$log"
  echo "Building $name for the browser from Debian's $pkg source ..."
  src=$(source_of "$pkg")
  work=$libs/work/$name
  case $name in
    sdl2)
      cmake_web "$src" "$work" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON \
        -DSDL_THREADS=ON -DSDL_FILE=OFF -DSDL_TIMERS=ON -DSDL_HIDAPI=OFF || fail "SDL2 did not build"
      ;;
    bullet)
      cmake_web "$src" "$work" -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF \
        || fail "Bullet did not build"
      ;;
    sqlite)
      # Debian's source is SQLite's own tree: its amalgamation is generated first (with tclsh
      # and the host's compiler), then compiled alone. The store is one tab's: exclusive
      # locking keeps WAL's index in memory instead of a shared-memory file.
      mkdir -p "$work"
      (cd "$work" && "$src/configure" >>"$log" 2>&1 && make -j "$jobs" sqlite3.c >>"$log" 2>&1) ||
        fail "SQLite's amalgamation did not generate"
      # shellcheck disable=SC2086
      emcc -O2 $flags -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1 \
        -DSQLITE_DQS=0 -c "$work/sqlite3.c" -o "$work/sqlite3.o" >>"$log" 2>&1 &&
        emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o" >>"$log" 2>&1 || fail "SQLite did not build"
      cp "$work/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$work/sqlite3.h" "$prefix/include/"
      ;;
    yaml)
      cmake_web "$src" "$work" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF \
        -DYAML_BUILD_SHARED_LIBS=OFF || fail "yaml-cpp did not build"
      ;;
    fmt)
      cmake_web "$src" "$work" -DFMT_TEST=OFF -DFMT_DOC=OFF || fail "fmt did not build"
      ;;
    spdlog)
      cmake_web "$src" "$work" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
        -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_BUILD_SHARED=OFF || fail "spdlog did not build"
      ;;
    imgui)
      # Dear ImGui has no build of its own: its core and the SDL2 and OpenGL ES 3 back-ends.
      mkdir -p "$work" "$prefix/include/imgui/backends"
      objs=()
      for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp backends/imgui_impl_sdl.cpp \
        backends/imgui_impl_opengl3.cpp; do
        o=$work/$(basename "$f" .cpp).o
        # shellcheck disable=SC2086
        em++ -O2 $flags -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$src" -I"$prefix/include/SDL2" -c "$src/$f" -o "$o" >>"$log" 2>&1 ||
          fail "Dear ImGui's $f did not build"
        objs+=("$o")
      done
      emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
      cp "$src"/*.h "$prefix/include/imgui/"
      cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/backends/"
      ;;
    stb)
      # What Debian's libstb compiles of stb for the window: the image reader and writer.
      mkdir -p "$work" "$prefix/include/stb"
      cp "$src"/*.h "$prefix/include/stb/"
      printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' >"$work/stb.c"
      # shellcheck disable=SC2086
      emcc -O2 $flags -I"$src" -c "$work/stb.c" -o "$work/stb.o" >>"$log" 2>&1 && emar rcs "$prefix/lib/libstb.a" "$work/stb.o" ||
        fail "stb did not build"
      ;;
    json)
      # Header only; its CMake package as Debian's nlohmann-json3-dev has it.
      cmake_web "$src" "$work" -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=OFF ||
        fail "nlohmann-json did not install"
      ;;
    tinygltf)
      # Header only (Debian's, which reads its JSON with nlohmann-json): the header, and a CMake
      # package that names it (its own build would build Debian's tests too).
      cp "$src/tiny_gltf.h" "$prefix/include/" || fail "tinygltf's source has no tiny_gltf.h"
      mkdir -p "$prefix/lib/cmake/TinyGLTF"
      cat >"$prefix/lib/cmake/TinyGLTF/TinyGLTFConfig.cmake" <<'CMAKE'
if(NOT TARGET TinyGLTF::TinyGLTF)
  add_library(TinyGLTF::TinyGLTF INTERFACE IMPORTED)
  set_target_properties(TinyGLTF::TinyGLTF PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
set(TinyGLTF_FOUND TRUE)
CMAKE
      ;;
    *) fail "no recipe for $name" ;;
  esac
  touch "$prefix/.built-$name"
  echo "  $name: $((SECONDS - started)) s"
}

# SDL's configure (some 300 checks, each a compile and link of its own) keeps one core busy for
# minutes: the other libraries build beside it. Dear ImGui's back-end needs SDL's headers.
wants() { printf '%s\n' "${todo[@]}" | grep -q "^$1:"; }
sdl=""
trap '[ -n "$sdl" ] && kill "$sdl" 2>/dev/null; true' EXIT
if wants sdl2; then
  build_lib sdl2:libsdl2 &
  sdl=$!
fi
for w in "${todo[@]}"; do
  case ${w%%:*} in sdl2 | imgui) ;; *) build_lib "$w" ;; esac
done
if [ -n "$sdl" ]; then
  status=0
  wait "$sdl" || status=$?
  sdl=""
  [ $status -eq 0 ] || exit $status
fi
if wants imgui; then build_lib imgui:imgui; fi
