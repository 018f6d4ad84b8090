#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing, then what the
# browser build needs (scripts/setup-web.sh: Bullet for the browser from Debian's source, npm tools).
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config
  libsdl2-dev libglew-dev libbullet-dev libglm-dev nlohmann-json3-dev libfmt-dev
  libstb-dev fonts-dejavu-core libcli11-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  mono-devel xvfb xauth xdotool libgl1-mesa-dri libegl-mesa0
  # the browser build and its test (scripts/setup-web.sh does the rest)
  emscripten chromium dpkg-dev
  # peers that bench/peers measures against; nothing else uses them
  libtweeny-dev libsigc++-3.0-dev libboost-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/setup-web.sh"
