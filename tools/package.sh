#!/usr/bin/env bash
# Builds Brevra's Debian packages into <build>/packages/ (./build or $BREVRA_BUILD_DIR), as
# Debian builds them: dpkg-buildpackage on a copy of the source tree (the files git knows of),
# debhelper's cmake build system with the flags of dpkg-buildflags and every hardening feature,
# the library in the multiarch folder (debian/rules). The packages:
#   libbrevra1     the shared library libbrevra.so.1
#   libbrevra-dev  headers, libbrevra.so, libbrevra.a, CMake package, brevra.pc, API reference
#   fogliame       the demo (launcher, pictures, desktop entry), fogliame-snapshot,
#                  fogliame-export
# then checks them with lintian: any error fails the script; the warnings that remain are
# explained in the packages' lintian overrides. Needs what tools/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${BREVRA_BUILD_DIR:-build}")"
out="$build/packages"
work="$out/work"
rm -rf "$work" "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$work/brevra"

# The source tree as a clone has it (without build folders and local tools).
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar --null --no-recursion -T - -cf - | tar -C "$work/brevra" -xf -
else
  tar --exclude='./build*' --exclude=./.tools --exclude=./.git -cf - . | tar -C "$work/brevra" -xf -
fi

echo "Building the packages in $work (log: $out/dpkg-buildpackage.log)"
(cd "$work/brevra" && DEB_BUILD_OPTIONS="parallel=$(nproc)" \
  dpkg-buildpackage -b -us -uc --no-sign >"$out/dpkg-buildpackage.log" 2>&1) || {
  tail -n 40 "$out/dpkg-buildpackage.log"
  exit 1
}
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out/"

echo "Packages in $out:"
ls -1 "$out"/*.deb
# lintian: errors fail; warnings and notes are listed in <build>/packages/lintian.txt.
lintian --fail-on error --tag-display-limit 0 "$out"/*.deb >"$out/lintian.txt" 2>&1 || {
  cat "$out/lintian.txt"
  echo "lintian found errors"
  exit 1
}
echo "lintian: no errors ($(grep -c '^W:' "$out/lintian.txt" || true) warnings," \
  "$(grep -c '^[IP]:' "$out/lintian.txt" || true) notes; see $out/lintian.txt)"
