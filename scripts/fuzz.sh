#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer) and runs each fuzzer briefly on its seed corpus:
#   datamain: the save-file parser, seeded by files the store's own writer makes;
#   scene: scene and template files built into a scratch scene, seeded by the shipped assets.
# Usage: scripts/fuzz.sh [SECONDS] [datamain|scene] (default: 5 seconds each, both fuzzers).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
which="${2:-all}"

cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz --target help | grep -q '^fuzz_datamain:'; then
  echo "fuzz.sh: the fuzz folder is not part of the build (the root CMakeLists.txt needs: if(GW_FUZZ) add_subdirectory(fuzz) endif())" >&2
  exit 1
fi

run() { # run NAME WORK-DIR [libFuzzer options...]
  local name=$1 work=$2
  shift 2
  echo "=== fuzzing ${name} for ${seconds} s ==="
  "build/fuzz/bin/fuzz_${name}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$@" "$work/corpus" "$work/seeds"
}

if [ "$which" = all ] || [ "$which" = datamain ]; then
  cmake --build --preset fuzz --target fuzz_datamain fuzz_datamain_seeds
  work=build/fuzz/fuzz-datamain
  rm -rf "$work/seeds"
  mkdir -p "$work/seeds" "$work/corpus"
  build/fuzz/bin/fuzz_datamain_seeds "$work/seeds"
  run datamain "$work"
fi

if [ "$which" = all ] || [ "$which" = scene ]; then
  cmake --build --preset fuzz --target fuzz_scene
  work=build/fuzz/fuzz-scene
  rm -rf "$work/seeds"
  mkdir -p "$work/seeds" "$work/corpus"
  # Each seed is a document followed by every shipped template ("#template NAME" before each), so
  # the fuzzer can change a scene and the templates it uses together.
  templates=$(cd assets/templates && find . -name '*.json' | sed 's|^\./||; s|\.json$||' | sort)
  bundle() { # bundle SEED-NAME: the document on stdin, then the templates
    { cat; for t in $templates; do printf '\n#template %s\n' "$t"; cat "assets/templates/$t.json"; done; } \
      >"$work/seeds/$1"
  }
  for f in assets/scenes/*.json assets/project.json; do
    bundle "$(basename "$f" .json)" <"$f"
  done
  for t in $templates; do
    printf '{"objects": [{"template": "%s"}]}' "$t" | bundle "template-${t//\//-}"
  done
  run scene "$work" -dict=fuzz/scene.dict
fi
