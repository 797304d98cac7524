#!/bin/sh
# Runs a 64-bit Windows program under Wine with a prefix of its own inside the build tree.
# Used as CTest's emulator for the win64 build.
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
exec /usr/lib/wine/wine64 "$@"
