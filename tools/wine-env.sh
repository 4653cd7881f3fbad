# Sourced by the scripts that run Windows programs under Wine (tools/build-windows.sh,
# tools/test-windows.sh): a Wine prefix of the project's own under the build folder, made once
# (about 18 s), quiet, without the offers to download add-ons, and with Wine drawing the
# windows' frames itself (the prefix's X11 Driver value Decorated = N), so that on a bare X
# server a captioned window's X window is its whole outer rectangle.
#
#   . tools/wine-env.sh <build folder>
brevra_wine_prefix="$(cd "$1" && pwd)/wine-prefix"
export WINEPREFIX="$brevra_wine_prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's output goes to files, never to pipes: its background services can hold a pipe open.
brevra_wine_ready() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wine wineboot -i >"$WINEPREFIX/../wineboot.log" 2>&1 || return 1
  fi
  if ! grep -qs '"Decorated"="N"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
      >"$WINEPREFIX/../wine-reg.log" 2>&1 || return 1
    wineserver -w
  fi
}
