#!/usr/bin/env bash
# Sets up, builds and runs every test (unit, gl, window, e2e under Xvfb), then the reliability
# checks: the test suite under ASan + UBSan + LSan (tools/sanitize.sh), short runs of every fuzz
# target (tools/fuzz.sh) and the demo's frame loop under valgrind (tools/memcheck.sh). Any
# failure or finding fails the script. BREVRA_QUICK=1 stops after the ordinary tests;
# BREVRA_WINDOWS=1 adds the Windows builds and their tests under Wine (tools/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
./tools/build.sh
build="${BREVRA_BUILD_DIR:-build}"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@")
# ---- Windows (begin): with BREVRA_WINDOWS=1, the Windows builds and their tests under Wine ----
if [ "${BREVRA_WINDOWS:-0}" = "1" ]; then
  ./tools/test-windows.sh
fi
# ---- Windows (end) ----
if [ "${BREVRA_QUICK:-0}" = "1" ]; then
  exit 0
fi
./tools/sanitize.sh
./tools/fuzz.sh
./tools/memcheck.sh
