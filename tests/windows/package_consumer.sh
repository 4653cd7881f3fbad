#!/usr/bin/env bash
# The Windows package as a user gets it: unpacked into a throw-away folder, an outside program
# configured with CMake's find_package(brevra) and the MinGW-w64 compilers, built, and run under
# Wine with brevra.dll beside it.
#
#   package_consumer.sh ZIP TOOLCHAIN ARCH SOURCE_DIR WORK_DIR
set -euo pipefail
zip="$1" toolchain="$2" arch="$3" source="$4" work="$5"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && unzip -q "$zip")
root="$(echo "$work"/brevra-*)"
cmake -S "$source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DBREVRA_WINDOWS_ARCH="$arch" -DCMAKE_PREFIX_PATH="$root" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cp "$root/bin/brevra.dll" "$work/build/"
# Only the system's DLLs besides brevra.dll.
objdump="$arch-w64-mingw32-objdump"
imports="$("$objdump" -p "$work/build/consumer.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')"
echo "consumer.exe imports: $imports"
for dll in $imports; do
  case "$dll" in
    brevra.dll | opengl32.dll | glu32.dll | gdi32.dll | user32.dll | kernel32.dll | msvcrt.dll) ;;
    *) echo "consumer.exe needs $dll, which is not the system's" >&2; exit 1 ;;
  esac
done
(cd "$work/build" && wine consumer.exe >"$work/run.log" 2>&1) || { cat "$work/run.log"; exit 1; }
cat "$work/run.log"
