#!/usr/bin/env bash
# Cross-builds Brevra for Windows with MinGW-w64 into ./build-win32 or ./build-win64
# (or $BREVRA_BUILD_DIR): the library (static and DLL), the demo with its pictures, the tools,
# the examples and the tests. tools/setup.sh --windows installs what it needs.
#
#   tools/build-windows.sh i686 [cmake options]     32-bit, as the system was designed
#   tools/build-windows.sh x86_64 [cmake options]   64-bit
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
case "$arch" in
  i686) default_dir=build-win32 ;;
  x86_64) default_dir=build-win64 ;;
  *) echo "usage: tools/build-windows.sh i686|x86_64 [cmake options]" >&2; exit 2 ;;
esac
shift
build="${BREVRA_BUILD_DIR:-$default_dir}"
if ! command -v "$arch-w64-mingw32-g++-posix" >/dev/null 2>&1; then
  echo "build-windows.sh: no $arch-w64-mingw32-g++-posix (run tools/setup.sh --windows)" >&2
  exit 1
fi
mkdir -p "$build"
# The build runs one of its own programs (the demo's picture maker) under Wine.
. tools/wine-env.sh "$build"
brevra_wine_ready
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DBREVRA_WINDOWS_ARCH="$arch" -DCMAKE_BUILD_TYPE="${BREVRA_BUILD_TYPE:-Release}" \
  -DBREVRA_BUILD_BENCH=OFF "$@"
cmake --build "$build" -j"${BREVRA_JOBS:-$(nproc)}"
cmake --build "$build" --target windows-package
