#!/bin/sh
# private-xvfb.sh COMMAND...: runs the command with DISPLAY set to an Xvfb of its own
# (1280 x 1024, 24 bits), which ends with the command. Xvfb picks a free display number
# itself, so that any number of these can start at the same time.
# With WINEPREFIX set, the prefix's programs are given up to 20 s to end before the display
# goes: Wine's desktop process holds a connection to the display it was started on.
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM
tries=0
until grep -q '^[0-9]' "$dir/display" 2>/dev/null; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "private-xvfb.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
"$@"
rc=$?
if [ -n "${WINEPREFIX:-}" ]; then
  timeout 20 /usr/lib/wine/wineserver -w 2>/dev/null
fi
exit "$rc"
