#!/usr/bin/env bash
# Builds the browser version and prints its benchmark (bench/web/bench.mjs): download sizes, time to
# first frame, frames per second in headless chromium. Arguments go to the benchmark
# (--seconds S per frame-rate run, --loads N page loads for the start time).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web
exec node bench/web/bench.mjs build/web/bin "$@"
