#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test and run, if any is missing.
# Uses apt-get only (with sudo when not root); nothing is downloaded from anywhere else.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libgl1-mesa-dri libimgui-dev libbullet-dev
  libsqlite3-dev libyaml-cpp-dev libtinygltf-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # the Debian package (cpack) and the checks of its desktop entry and metainfo
  dpkg-dev file desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
