#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer) and runs the save-file parser fuzzer briefly on a seed
# corpus written by the store's own writer. Usage: scripts/fuzz.sh [SECONDS] (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"

cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz --target help | grep -q '^fuzz_datamain:'; then
  echo "fuzz.sh: the fuzz folder is not part of the build (the root CMakeLists.txt needs: if(GW_FUZZ) add_subdirectory(fuzz) endif())" >&2
  exit 1
fi
cmake --build --preset fuzz --target fuzz_datamain fuzz_datamain_seeds

work=build/fuzz/fuzz-datamain
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus"
build/fuzz/bin/fuzz_datamain_seeds "$work/seeds"
echo "=== fuzzing the save-file parser for ${seconds} s ==="
build/fuzz/bin/fuzz_datamain -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
