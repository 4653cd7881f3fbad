#!/usr/bin/env bash
# The Windows part of the tests: builds the 32-bit and the 64-bit programs
# (tools/build-windows.sh) and runs their tests under Wine, in an X server of their own (Xvfb):
# the demo end to end, the Windows snapshot against the golden picture, and the Windows
# package (unpacked, an outside program built against it and run). Any failure fails the script.
#
#   tools/test-windows.sh [i686] [x86_64]    (both by default)
set -euo pipefail
cd "$(dirname "$0")/.."
arches=("$@")
if [ ${#arches[@]} -eq 0 ]; then arches=(i686 x86_64); fi
started=$SECONDS
for arch in "${arches[@]}"; do
  case "$arch" in
    i686) build=build-win32 ;;
    x86_64) build=build-win64 ;;
    *) echo "test-windows.sh: unknown architecture $arch" >&2; exit 2 ;;
  esac
  echo "=== test-windows: $arch build ($((SECONDS - started)) s)"
  BREVRA_BUILD_DIR=$build ./tools/build-windows.sh "$arch"
  . tools/wine-env.sh "$build"
  wineserver -k 2>/dev/null || true
  # One X server for the tests that need a display but not their own (the hidden windows of
  # the off-screen contexts); the end-to-end tests start their own.
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >"$build/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -S /tmp/.X11-unix/X97 ] && break; sleep 0.1; done
  echo "=== test-windows: $arch tests ($((SECONDS - started)) s)"
  set +e
  (cd "$build" && DISPLAY=:97 ctest --output-on-failure -j1)
  rc=$?
  set -e
  wineserver -k 2>/dev/null || true
  kill $xvfb 2>/dev/null || true
  trap - EXIT
  [ $rc -eq 0 ] || { echo "=== test-windows: $arch tests FAILED" >&2; exit 1; }
done
echo "=== test-windows: done ($((SECONDS - started)) s)"
