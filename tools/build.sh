#!/usr/bin/env bash
# Configures and builds Brevra into ./build (or $BREVRA_BUILD_DIR).
#
#   tools/build.sh [cmake options]          everything: library, demo, tools, tests, benchmarks,
#                                           examples
#   tools/build.sh --demo [cmake options]   the library, the demo, its pictures and its tools
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BREVRA_BUILD_DIR:-build}"
targets=()
all=ON
if [ "${1:-}" = "--demo" ]; then
  shift
  all=OFF
  targets=(--target fogliame fogliame-snapshot fogliame-export demo_images)
fi
# Each set is named in full, so one build folder serves both commands in either order.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BREVRA_BUILD_TYPE:-RelWithDebInfo}" \
  -DBREVRA_BUILD_TESTS=$all -DBREVRA_BUILD_BENCH=$all -DBREVRA_BUILD_EXAMPLES=$all "$@"
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
