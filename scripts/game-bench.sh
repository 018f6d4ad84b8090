#!/usr/bin/env bash
# The running game measured (release build):
#  1. headless: the bot plays every level (bench_game): game seconds simulated per second of one
#     core, heap allocations per steady frame, peak resident memory;
#  2. a real window under Xvfb with Mesa at 540 x 960: the bot plays the first level; median and
#     99th-percentile frame time, CPU time per frame in simulation, physics and render submission.
# Usage: scripts/game-bench.sh [FRAMES]   (window frames, default 1800)
set -euo pipefail
cd "$(dirname "$0")/.."
frames="${1:-1800}"
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bench_game runner
echo "=== headless: the bot plays every level ==="
build/release/bin/bench_game
first=$(python3 -c 'import json; print(json.load(open("assets/build.json"))["scenes"][1])')
echo "=== a window under Xvfb at 540 x 960: the bot plays '${first}' for ${frames} frames ==="
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
xvfb-run -a -s "-screen 0 540x960x24" build/release/bin/runner --autoplay --scene "$first" \
  --frames "$frames" --frame-stats --data-dir "$data" 2>/dev/null | grep '^frame-stats:'
