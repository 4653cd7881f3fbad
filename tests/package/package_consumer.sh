#!/usr/bin/env bash
# The Debian packages as a user gets them: tools/package.sh builds them from the test's build
# tree, they are unpacked into a throw-away root (dpkg-deb -x; the machine's /usr is never
# touched), and a consumer program outside the project is built there four ways and run:
# find_package(brevra) shared and static (BREVRA_STATIC), pkg-config shared and static. The
# shared builds must load libbrevra.so.1 from the root, the static ones must not need it. The
# getting-started program of the documentation is compiled against the package as well.
#
#   package_consumer.sh <source dir> <build dir>
set -euo pipefail
src="$1"
build="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

BREVRA_BUILD_DIR="$build" "$src/tools/package.sh"
root="$scratch/root"
# The library lies in Debian's multiarch folder.
lib="usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for deb in "$build"/packages/libbrevra1_*.deb "$build"/packages/libbrevra-dev_*.deb \
  "$build"/packages/fogliame_*.deb; do
  dpkg-deb -x "$deb" "$root"
done
for f in $lib/libbrevra.so.1 $lib/libbrevra.so $lib/libbrevra.a \
  $lib/cmake/brevra/brevraConfigVersion.cmake $lib/pkgconfig/brevra.pc \
  usr/include/brevra/export.h usr/share/doc/brevra/api/index.html \
  usr/bin/fogliame usr/libexec/fogliame/fogliame usr/share/fogliame/acacia.tga \
  usr/share/applications/fogliame.desktop; do
  [ -e "$root/$f" ] || { echo "missing from the packages: /$f"; exit 1; }
done

# The launcher finds the demo beside itself in the unpacked tree; with no display the demo
# answers with its own message.
launcher_out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/fogliame" 2>&1 || true)"
grep -q "fogliame: cannot open a window" <<<"$launcher_out" ||
  { echo "launcher: $launcher_out"; exit 1; }

# check <program> shared|static: what it links against, then a run.
check() {
  local exe="$1" kind="$2"
  local needed
  needed="$(readelf -d "$exe" | grep NEEDED || true)"
  if [ "$kind" = shared ]; then
    grep -q "libbrevra.so.1" <<<"$needed" || { echo "$exe: does not need libbrevra.so.1"; exit 1; }
    local loaded
    loaded="$(LD_LIBRARY_PATH="$root/$lib" ldd "$exe" | grep libbrevra)"
    grep -q "$root/$lib/libbrevra.so.1" <<<"$loaded" || { echo "$exe: loads $loaded"; exit 1; }
  elif grep -q libbrevra <<<"$needed"; then
    echo "$exe: linked statically, yet needs $(grep libbrevra <<<"$needed")"
    exit 1
  fi
  echo "== $(basename "$exe") ($kind)"
  LD_LIBRARY_PATH="$root/$lib" "$exe"
}

# find_package(brevra): brevra::brevra is the shared library unless BREVRA_STATIC is ON.
for kind in shared static; do
  static=OFF
  [ "$kind" = static ] && static=ON
  cmake -S "$src/tests/package/consumer" -B "$scratch/cmake-$kind" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_PREFIX_PATH="$root/usr" -DBREVRA_STATIC=$static \
    -DSOURCE_ROOT="$src" >"$scratch/cmake-$kind.log" 2>&1 ||
    { cat "$scratch/cmake-$kind.log"; exit 1; }
  cmake --build "$scratch/cmake-$kind" >>"$scratch/cmake-$kind.log" 2>&1 ||
    { cat "$scratch/cmake-$kind.log"; exit 1; }
  check "$scratch/cmake-$kind/consumer" "$kind"
  # Every example: the one without a window writes its files; those with one run in a real X
  # server, in a folder with the demo's pictures, and end on Escape.
  out="$scratch/examples-$kind"
  mkdir -p "$out"
  cp "$root/usr/share/fogliame/"* "$out/"
  for example in export_tree getting_started image_buttons menus; do
    exe="$scratch/cmake-$kind/$example"
    needed="$(readelf -d "$exe" | grep NEEDED || true)"
    if [ "$kind" = shared ] && ! grep -q "libbrevra.so.1" <<<"$needed"; then
      echo "$example: does not need libbrevra.so.1"; exit 1
    elif [ "$kind" = static ] && grep -q libbrevra <<<"$needed"; then
      echo "$example: linked statically, yet needs libbrevra"; exit 1
    fi
  done
  LD_LIBRARY_PATH="$root/$lib" "$scratch/cmake-$kind/export_tree" "$out" >/dev/null
  for f in tree.glb tree.obj tree.mtl; do
    [ -s "$out/$f" ] || { echo "export_tree ($kind) wrote no $f"; exit 1; }
  done
  if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    LD_LIBRARY_PATH="$root/$lib" BREVRA_OTHER_X_CLIENT="" python3 "$src/tests/package/run_examples.py" \
      --dir "$out" "$scratch/cmake-$kind/getting_started=Brevra: getting started" \
      "$scratch/cmake-$kind/image_buttons=Image buttons" "$scratch/cmake-$kind/menus=Brevra menus"
  else
    echo "the window examples ($kind) were built but not run: no Xvfb or xdotool"
  fi
done

# The packaged tools run from another folder find the installed pictures: textured files, no
# warning.
away="$scratch/elsewhere"
mkdir -p "$away"
(cd "$away" && LD_LIBRARY_PATH="$root/$lib" "$root/usr/bin/fogliame-export" --out x.glb \
  2>"$away/export.err") || { cat "$away/export.err"; exit 1; }
[ ! -s "$away/export.err" ] || { echo "fogliame-export from elsewhere: $(cat "$away/export.err")"; exit 1; }
python3 - "$away/x.glb" <<'PY' || exit 1
import json, struct, sys
data = open(sys.argv[1], "rb").read()
length = struct.unpack_from("<I", data, 12)[0]
images = json.loads(data[20:20 + length]).get("images", [])
if sorted(i["name"] for i in images) != ["acacia", "corteccia02"]:
    sys.exit("fogliame-export from elsewhere: pictures %r" % images)
print("== the packaged fogliame-export, run elsewhere, wrote a textured file")
PY
(cd "$away" && LD_LIBRARY_PATH="$root/$lib" "$root/usr/bin/fogliame-snapshot" --width 64 \
  --height 48 --out s.png 2>"$away/snapshot.err") || { cat "$away/snapshot.err"; exit 1; }
[ ! -s "$away/snapshot.err" ] || { echo "fogliame-snapshot from elsewhere: $(cat "$away/snapshot.err")"; exit 1; }
[ -e "$root/usr/share/man/man1/fogliame-export.1.gz" ] || { echo "no manual page for fogliame-export"; exit 1; }

# pkg-config: the .pc file finds its prefix from where it lies.
export PKG_CONFIG_PATH="$root/$lib/pkgconfig"
prefix="$(pkg-config --variable=prefix brevra)"
[ "$(realpath "$prefix")" = "$(realpath "$root/usr")" ] || { echo "brevra.pc prefix: $prefix"; exit 1; }
consumer="$src/tests/package/consumer/consumer.cpp"
# shellcheck disable=SC2046
c++ -std=c++20 -O1 "$consumer" $(pkg-config --cflags --libs brevra) -o "$scratch/pc-shared"
check "$scratch/pc-shared" shared
# shellcheck disable=SC2046
c++ -std=c++20 -O1 "$consumer" $(pkg-config --cflags brevra) \
  -Wl,-Bstatic -lbrevra -Wl,-Bdynamic $(pkg-config --static --libs brevra) -o "$scratch/pc-static"
check "$scratch/pc-static" static
echo "packages: all consumers built and ran"
