#!/bin/sh
# Runs a 64-bit Windows program under Wine with a prefix of its own inside the build tree.
# Used as CTest's emulator for the win64 build.
#
# wine64-run.sh --display PROGRAM ...: the program needs an X display; when there is none
# (DISPLAY unset), it runs on an Xvfb of its own that ends with it.
need_display=0
if [ "${1:-}" = "--display" ]; then
  need_display=1
  shift
fi
if [ -z "${WINEPREFIX:-}" ]; then
  # Find the build tree: the nearest parent folder holding CMakeCache.txt.
  d=$PWD
  while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ -f "$d/CMakeCache.txt" ] || d=$PWD
  WINEPREFIX="$d/wineprefix"
fi
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
mkdir -p "$WINEPREFIX"
# A crash ends the program at once, with Wine's report, instead of waiting for a debugger. The
# first run makes the prefix: one run at a time prepares it (tests start side by side). The lock
# is not handed on: a wineserver started meanwhile would hold it for as long as it runs.
. "$(dirname "$0")/wineprefix.sh"
{
  flock 9
  quiet_crashes "$WINEPREFIX" 9>&-
} 9>"$WINEPREFIX.lock"
if [ "$need_display" = 0 ] || [ -n "${DISPLAY:-}" ]; then
  exec /usr/lib/wine/wine64 "$@"
fi

exec "$(dirname "$0")/private-xvfb.sh" /usr/lib/wine/wine64 "$@"
