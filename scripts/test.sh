#!/usr/bin/env bash
# Installs what is missing, builds every test under the default and asan presets and runs them all,
# then builds the browser version (preset web) and runs its end-to-end test in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
jobs=$(nproc)
# Compiler-cache hits across clones of the repository in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

status=0
# Layering first: an include or link that runs upward is named before anything is built.
echo "=== checking the module layering ==="
scripts/check-layers.sh || status=1

# Fuzzing next, so the run ends with CTest's summary.
echo "=== fuzzing save files and scene files ==="
scripts/fuzz.sh || status=1

for preset in default asan; do
  echo "=== preset ${preset} ==="
  cmake --preset "$preset" -DGW_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" || status=1
done

echo "=== preset web ==="
if command -v em++ >/dev/null && command -v chromium >/dev/null; then
  export NODE_PATH=/usr/share/nodejs
  if cmake --preset web -DGW_WERROR="$werror" >/dev/null && cmake --build --preset web -j "$jobs"; then
    ctest --preset web || status=1
  else
    status=1
  fi
else
  echo "skipping the browser build and its test: emscripten or chromium is not installed (scripts/setup.sh installs them)"
fi
exit $status
