#!/usr/bin/env bash
# The layering check on a small made-up tree: it names every upward use, one line each, fails on
# them, and passes the same tree once they are gone.
set -euo pipefail
checker="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$tree/$(dirname "$1")" && printf '%s\n' "$2" >"$tree/$1"; }
fail() { echo "FAIL: $*"; exit 1; }

# Allowed: own module, lower modules, and any level below one's own.
put platform/math/V.h '#pragma once'
put platform/scene/A.h '#include "platform/math/V.h"
#include "platform/scene/B.h"'
put platform/app/Engine.h '#include "platform/physics/P.h"'
put framework/core/C.h '#include "platform/app/Engine.h"'
put game/flow/G.h '#include "framework/core/C.h"'
put platform/app/CMakeLists.txt 'gw_library(platform_app SOURCES E.cpp DEPS platform_physics platform_math)'
put framework/core/CMakeLists.txt 'gw_library(groundwork_core SOURCES C.cpp DEPS platform_app)'
put platform/math/CMakeLists.txt 'gw_library(platform_math SOURCES V.cpp)'

# Upward, each once (a commented-out include does not count).
put platform/physics/P.h '// #include "platform/app/Engine.h"
#include "platform/app/Engine.h"'
put platform/render/R.cpp '#  include <framework/core/C.h>'
put framework/core/C.cpp '#include "game/flow/G.h"'
put platform/newmod/N.h '#include "platform/math/V.h"'
put platform/physics/CMakeLists.txt 'gw_library(platform_physics
  SOURCES P.cpp ${CMAKE_SOURCE_DIR}/platform/app/E.cpp
  DEPS platform_math platform_app) # not platform_app again'

expected='framework/core/C.cpp:1: includes game/flow/G.h (game is above framework)
platform/newmod/N.h:1: includes platform/math/V.h (platform/newmod is not in the platform module order (scripts/check-layers.sh))
platform/physics/CMakeLists.txt:2: uses sources of platform/app (platform/app is above platform/physics)
platform/physics/CMakeLists.txt:3: links platform_app (platform/app is above platform/physics)
platform/physics/P.h:2: includes platform/app/Engine.h (platform/app is above platform/physics)
platform/render/R.cpp:1: includes framework/core/C.h (framework is above platform)'

set +e
out=$("$checker" "$tree" 2>/dev/null)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "expected exit 1 on upward uses, got $rc"
actual=$(sort <<<"$out")
[ "$actual" = "$(sort <<<"$expected")" ] || fail "unexpected report:
$out"

rm -r "$tree/platform/newmod" "$tree/platform/render" "$tree/framework/core/C.cpp"
put platform/physics/P.h '#include "platform/scene/A.h"'
put platform/physics/CMakeLists.txt 'gw_library(platform_physics SOURCES P.cpp DEPS platform_math)'
out=$("$checker" "$tree") || fail "a clean tree failed: $out"
[ -z "$out" ] || fail "a clean tree printed: $out"
echo "ok"
