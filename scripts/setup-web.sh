#!/usr/bin/env bash
# What the browser build needs beyond Debian's packages, made from Debian's own sources and npm only:
#  - Bullet compiled to WebAssembly from `apt-get source bullet` (the version of libbullet-dev), cached
#    in .cache/web/ and rebuilt when its version or compile flags change;
#  - playwright-core from npm (package-lock.json), for the browser tests and the web benchmark.
# Called by scripts/setup.sh once emscripten, chromium and dpkg-dev are installed. Deleting .cache/web
# makes it redo everything from scratch.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export NODE_PATH=/usr/share/nodejs

# --- Bullet for the browser ----------------------------------------------------------------------
version=$(dpkg-query -W -f='${Version}' libbullet-dev)
upstream=${version%-*} # 3.24+dfsg-2 -> 3.24+dfsg
cache="$root/.cache/web"
src="$cache/src/bullet-$upstream"
out="$cache/bullet-$version"
# Must stay in step with GW_WEB_FLAGS in cmake/Web.cmake: objects built with other exception or
# feature flags do not link, or trap when an exception passes through them.
flags=(-std=c++17 -O2 -DNDEBUG -fwasm-exceptions -mtail-call -w)
stamp="$out/stamp"
want="$version ${flags[*]}"

if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  if [ ! -d "$src/src" ]; then
    # apt-get source needs a deb-src entry; the machine's sources list only binaries.
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
      echo "setup-web: adding a deb-src entry for Debian's sources"
      $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
      $sudo apt-get update -qq
    fi
    mkdir -p "$cache/src"
    echo "setup-web: fetching Debian's source of bullet $version"
    (cd "$cache/src" && apt-get source -qq "bullet=$version" 2>&1 | grep -v 'unsandboxed' || true)
    [ -d "$src/src" ] || { echo "setup-web: apt-get source bullet=$version gave no $src" >&2; exit 1; }
  fi
  echo "setup-web: compiling Bullet $version to WebAssembly"
  rm -rf "$out"
  mkdir -p "$out/obj" "$out/lib"
  # Bullet's own one-file-per-library sources: three compiles instead of a hundred and fifty.
  pids=()
  for unit in btLinearMathAll btBulletCollisionAll btBulletDynamicsAll; do
    em++ "${flags[@]}" -I"$src/src" -c "$src/src/$unit.cpp" -o "$out/obj/$unit.o" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  emar rcs "$out/lib/libBulletWeb.a" "$out"/obj/*.o
  ln -sfn "../src/bullet-$upstream/src" "$out/include"
  echo "$want" >"$stamp"
fi
ln -sfn "bullet-$version" "$cache/bullet"

# --- playwright-core -----------------------------------------------------------------------------
# Only the library: the tests drive Debian's chromium, so no browser is downloaded.
lockhash=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ "$(cat node_modules/.gw-lock 2>/dev/null)" != "$lockhash" ]; then
  echo "setup-web: npm ci"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
  echo "$lockhash" >node_modules/.gw-lock
fi
