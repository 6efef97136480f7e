#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present, then configures a build folder.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail

build_dir=${1:?usage: scripts/setup.sh BUILD_DIR [cmake args...]}
shift

packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev libcli11-dev libcurl4-openssl-dev libpugixml-dev
  libbullet-dev librecast-dev
  # the desktop window: SDL2 (window, events, game controllers, sound), OpenGL through libepoxy,
  # glm matrices, stb_truetype and stb_image_write, the font the interface is drawn in
  libsdl2-dev libepoxy-dev libglm-dev libstb-dev fonts-dejavu-core
  # the tests draw under a virtual X server and send it real key and mouse events
  xvfb xauth xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "setup: these packages are missing; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "$@"
fi
