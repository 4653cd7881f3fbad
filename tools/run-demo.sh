#!/usr/bin/env bash
# Builds and starts the demo in a real window: checks for a display first, then installs the
# Debian packages the demo needs (tools/setup.sh --demo) and builds the demo, its pictures and
# its tools (tools/build.sh --demo), nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BREVRA_BUILD_DIR:-build}"
no_display() {
  echo "No display: the demo needs a graphical session ($1)." >&2
  echo "Run this command from a desktop session. Without one, build the demo and render a" >&2
  echo "picture of it instead:" >&2
  echo "  ./tools/setup.sh --demo && ./tools/build.sh --demo" >&2
  echo "  (cd $build/bin && ./fogliame-snapshot --out bush.png)" >&2
  exit 1
}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  no_display "DISPLAY is not set"
fi
# A local X display is a socket; a remote one (host:N) is left to the demo to reach.
if [ -z "${WAYLAND_DISPLAY:-}" ] && [[ "$DISPLAY" =~ ^:([0-9]+)(\.[0-9]+)?$ ]] &&
   [ ! -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ]; then
  no_display "no X server answers on $DISPLAY"
fi
./tools/setup.sh --demo
./tools/build.sh --demo
cd "$build/bin"
exec ./fogliame
