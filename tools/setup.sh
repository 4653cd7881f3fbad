#!/usr/bin/env bash
# Installs the Debian packages Brevra needs (only those missing), in two sets:
#
#   tools/setup.sh          everything the build and every test use, and the pinned glTF
#                           validator (npm; Debian's nodejs and npm are installed first where the
#                           machine has no npm)
#   tools/setup.sh --demo   only what building and running the demo and its tools needs
#   tools/setup.sh --list [--demo]   prints the package names of the set and installs nothing
#   tools/setup.sh --windows         adds what the Windows build and its tests under Wine need
#                                    (tools/build-windows.sh, tools/test-windows.sh); with
#                                    BREVRA_WINDOWS=1 the full set includes it too
#
# The lists below are the only place the project names its packages; a test (package_lists)
# checks that every package whose files the build and the tests use is in them or among their
# dependencies.
set -euo pipefail

demo_packages=(
  build-essential cmake pkg-config                   # compiler and build
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core      # real windows, dialogs, status-bar text
  libgl-dev libglu1-mesa-dev libegl-dev              # OpenGL, GLU, EGL
  libgl1-mesa-dri libegl-mesa0                       # Mesa's drivers (llvmpipe without a GPU)
  nlohmann-json3-dev                                 # plant preset files (JSON)
  libmeshoptimizer-dev                               # plant levels of detail
)

test_packages=(
  git                                                # the source tree as a clone has it
  libx11-dev                                         # the e2e helpers talk to X directly
  libstb-dev                                         # PNG reading of the image comparisons
  libpng-dev                                         # PNG reading of the export tests
  googletest libgtest-dev libbenchmark-dev           # tests and benchmarks
  clang-format                                       # the format check
  clang libclang-rt-14-dev valgrind                  # fuzz targets, sanitizers, memcheck
  xvfb xdotool x11-utils xfonts-base imagemagick     # window tests in a real X server
  openbox wmctrl                                     # the same tests under a window manager
  assimp-utils chromium libjs-three                  # readers of exported meshes ...
  blender python3-numpy godot3 gltfpack              # ... and real 3D tools
  doxygen lintian debhelper dpkg-dev fakeroot        # API reference and Debian packages
  llvm-14                                            # source-based coverage reports
  python3
)

# ---- Windows (begin): cross-compilers, Wine (32- and 64-bit, Mesa's drivers for both), zip ----
windows_packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix # the -posix compilers (GoogleTest)
  wine wine64 wine32:i386                            # runs the Windows programs
  libgl1-mesa-dri:i386 libglx-mesa0:i386             # OpenGL in 32-bit programs under Wine:
  libgl1:i386 libglu1-mesa:i386                      # (libGL.so.1 is only a Recommends of Wine)
  libstb-dev nlohmann-json3-dev googletest           # header-only libraries, GoogleTest's source
  xvfb xdotool x11-utils imagemagick python3 zip unzip
)
# ---- Windows (end) ----

# The Khronos glTF Validator for the export tests, pinned, in the ignored folder .tools/ of the
# source tree.
gltf_validator_version=2.0.0-dev.3.10

set_name=all
list_only=0
windows="${BREVRA_WINDOWS:-0}"
for arg in "$@"; do
  case "$arg" in
    --demo) set_name=demo ;;
    --list) list_only=1 ;;
    --windows) windows=1 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "setup.sh: unknown option $arg (see -h)" >&2; exit 2 ;;
  esac
done

packages=("${demo_packages[@]}")
if [ "$set_name" = all ]; then
  packages+=("${test_packages[@]}")
  # Node.js for the glTF validator (a machine may have it from elsewhere under the same name);
  # Debian's npm where the machine has none (another Node.js may bring its own).
  packages+=(nodejs)
  if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
fi

if [ "$windows" = 1 ]; then packages+=("${windows_packages[@]}"); fi

if [ "$list_only" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  if [ "$status" != "install ok installed" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  # ---- Windows (begin): 32-bit Wine needs the i386 architecture before the update ----
  if [ "$windows" = 1 ] && ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
    $SUDO dpkg --add-architecture i386
  fi
  # ---- Windows (end) ----
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$set_name" = all ]; then
  tools_dir="$(cd "$(dirname "$0")/.." && pwd)/.tools"
  manifest="$tools_dir/node_modules/gltf-validator/package.json"
  if ! grep -qs "\"version\": \"$gltf_validator_version\"" "$manifest"; then
    echo "Installing the glTF validator $gltf_validator_version into $tools_dir"
    npm install --prefix "$tools_dir" --no-audit --no-fund --no-save \
      "gltf-validator@$gltf_validator_version"
  fi
fi
