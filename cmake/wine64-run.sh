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
if [ "$need_display" = 0 ] || [ -n "${DISPLAY:-}" ]; then
  exec /usr/lib/wine/wine64 "$@"
fi

# A private Xvfb: it picks a free display number itself and writes it to a file.
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM
tries=0
until grep -q '^[0-9]' "$dir/display" 2>/dev/null; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "wine64-run.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
/usr/lib/wine/wine64 "$@"
rc=$?
# Wine's desktop process holds a connection to this display: let the prefix's programs end
# on it before it goes (bounded, in case other programs of the prefix still run).
timeout 20 /usr/lib/wine/wineserver -w 2>/dev/null
exit "$rc"
