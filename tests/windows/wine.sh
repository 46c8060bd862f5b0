#!/bin/sh
# Runs a Windows program under Wine for the tests (CMAKE_CROSSCOMPILING_EMULATOR).
# Wine keeps its state in a prefix; one is made (wineboot -i) once per build
# and shared read-only by every program that changes nothing in it; a test
# that needs its own passes ASTEROIDES_WINE_OWN=1 and runs in a copy.
set -eu
shared=${ASTEROIDES_WINE_PREFIX:-${TMPDIR:-/tmp}/asteroides-wine-$(id -u)}
# No Mono, no Gecko (never needed, and slow to be asked for), and no sound
# drivers: the tests play no sound, and --sound finds no device.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="
if [ ! -f "$shared/system.reg" ]; then
  # One maker at a time: the tests start in parallel.
  mkdir -p "$(dirname "$shared")"
  exec 9>"$shared.lock"
  flock 9
  if [ ! -f "$shared/system.reg" ]; then
    rm -rf "$shared.new"
    WINEPREFIX="$shared.new" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$shared.new" wineserver -w
    mv "$shared.new" "$shared"
  fi
  exec 9>&-
fi
if [ "${ASTEROIDES_WINE_OWN:-0}" = 1 ]; then
  own=$(mktemp -d)
  trap 'WINEPREFIX="$own/prefix" wineserver -k 2>/dev/null || true; rm -rf "$own"' EXIT
  cp -a "$shared" "$own/prefix"
  export WINEPREFIX="$own/prefix"
  status=0
  wine "$@" || status=$?
  exit $status
fi
export WINEPREFIX="$shared"
exec wine "$@"
