#!/usr/bin/env bash
# Starts the main job: Quorvel (dist/Quorvel.exe) under 64-bit Wine, from dist/.
# Without a display it runs on an Xvfb of its own until a screenshot of its window is in
# build/quorvel-run.png; "--screenshot" does that on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ ! -f dist/Quorvel.exe ]; then
  echo "dist/Quorvel.exe is not built yet: run scripts/build.sh first" >&2
  exit 1
fi
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-run}

if [ "${1:-}" != "--screenshot" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    cd dist
    exec ../cmake/wine64-run.sh ./Quorvel.exe
  fi
  exec cmake/private-xvfb.sh "$0" --screenshot
fi

shot=$root/build/quorvel-run.png
mkdir -p build
rm -f "$shot"
if [ ! -f "$WINEPREFIX/system.reg" ]; then  # a new prefix: made before the window is waited for
  cmake/wine64-run.sh wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
fi
(cd dist && exec ../cmake/wine64-run.sh ./Quorvel.exe) >/dev/null 2>&1 &
quorvel=$!  # the Wine process of Quorvel itself: wine64-run.sh execs into it
trap 'kill "$quorvel" 2>/dev/null; wait "$quorvel" 2>/dev/null || true' EXIT

# The main window: the largest viewable window titled "Quorvel" (its boxes have that title too).
# Prints "x y width height" in screen coordinates.
main_window() {
  local id best="" area=0 x y w h
  for id in $(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Quorvel":.*/\1/p'); do
    read -r x y w h < <(xwininfo -id "$id" | awk '
      /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF} /Map State:/ {m=$NF}
      END {if (m == "IsViewable") print x, y, w, h; else print "0 0 0 0"}') || continue
    if [ $((w * h)) -gt "$area" ]; then area=$((w * h)); best="$x $y $w $h"; fi
  done
  [ -n "$best" ] && echo "$best"
}

# Wait (up to two minutes: a new Wine prefix takes a while) until the window is viewable and
# its controls are drawn: more than a handful of colours in its part of the screen.
deadline=$((SECONDS + 120))
while :; do
  if ! kill -0 "$quorvel" 2>/dev/null; then
    echo "run.sh: Quorvel ended before its window showed" >&2
    exit 1
  fi
  if geometry=$(main_window); then
    read -r x y w h <<<"$geometry"
    xwd -root -silent | convert xwd:- "png:$shot"
    colours=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -format %k info:)
    if [ "$colours" -gt 8 ]; then
      break
    fi
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "run.sh: no Quorvel window on the display" >&2
    rm -f "$shot"
    exit 1
  fi
  sleep 0.5
done

# The picture holds the whole window.
read -r pw ph < <(convert "$shot" -format '%w %h\n' info:)
if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$pw" ] || [ $((y + h)) -gt "$ph" ]; then
  echo "run.sh: the Quorvel window (${w}x${h} at $x,$y) is not inside the screenshot (${pw}x${ph})" >&2
  exit 1
fi
echo "Quorvel's window (${w}x${h} at $x,$y): screenshot in build/quorvel-run.png"
exit 0
