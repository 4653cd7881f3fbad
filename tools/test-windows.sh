#!/usr/bin/env bash
# The Windows part of the tests: builds the 32-bit and the 64-bit programs
# (tools/build-windows.sh) and runs their tests under Wine, in an X server of their own (Xvfb):
# the unit, gl and window tests (win_test_*), the demo and the menus and image_buttons examples
# end to end, the Windows snapshot against the golden picture, the tools' files against the
# Linux build's (the Linux build in ./build, or $BREVRA_LINUX_BUILD), and the Windows package
# (unpacked, an outside program built against it and run). Any failure fails the script.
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
  # The Linux build's tools, for the test that the Windows ones write the same bytes.
  linux_bin="$(cd "${BREVRA_LINUX_BUILD:-build}" 2>/dev/null && pwd || true)/bin"
  BREVRA_BUILD_DIR=$build ./tools/build-windows.sh "$arch" -DBREVRA_LINUX_BIN="$linux_bin"
  . tools/wine-env.sh "$build"
  wineserver -k 2>/dev/null || true
  # One X server for the tests that need a display but not their own (the hidden windows of
  # the off-screen contexts); the end-to-end tests start their own.
  # (a free display: the server writes its number once it is ready)
  rm -f "$build/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$build/xvfb.display" \
    >"$build/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 150); do [ -s "$build/xvfb.display" ] && break; sleep 0.1; done
  display=":$(head -n 1 "$build/xvfb.display" 2>/dev/null)"
  [ "$display" != ":" ] || { echo "test-windows.sh: Xvfb did not start" >&2; exit 1; }
  echo "=== test-windows: $arch tests on $display ($((SECONDS - started)) s)"
  set +e
  (cd "$build" && DISPLAY=$display ctest --output-on-failure -j1)
  rc=$?
  set -e
  wineserver -k 2>/dev/null || true
  kill $xvfb 2>/dev/null || true
  trap - EXIT
  [ $rc -eq 0 ] || { echo "=== test-windows: $arch tests FAILED" >&2; exit 1; }
done
echo "=== test-windows: done ($((SECONDS - started)) s)"
