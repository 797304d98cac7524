#!/usr/bin/env bash
# scripts/run.sh as a newcomer runs it, on a copy of the tree with the Quorvel.exe just built:
# it ends with 0 and leaves a screenshot that shows Quorvel's window where it says; with a
# Quorvel.exe that cannot start it fails and leaves no screenshot. Without a display run.sh
# makes its own; on a display it is asked for the screenshot.
# usage: run_script_test.sh SOURCE_DIR QUORVEL_EXE WINEPREFIX
set -uo pipefail
src=$1
exe=$2
export WINEPREFIX=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts" "$tmp/cmake" "$tmp/dist"
cp "$src/scripts/run.sh" "$tmp/scripts/"
cp "$src/cmake/wine64-run.sh" "$src/cmake/wineprefix.sh" "$src/cmake/private-xvfb.sh" "$tmp/cmake/"
args=()
[ -n "${DISPLAY:-}" ] && args=(--screenshot)
shot=$tmp/build/quorvel-run.png
passed=0
failed=0
check() {  # name, condition...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $name"; failed=$((failed + 1)); fi
}
pixel() {  # x y: "r,g,b" of the screenshot
  convert "$shot" -crop "1x1+$1+$2" +repage -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}

# The built program: the window is in the picture, at the place named.
cp "$exe" "$tmp/dist/Quorvel.exe"
out=$("$tmp/scripts/run.sh" "${args[@]}" 2>&1)
rc=$?
echo "$out"
check "run.sh ends with 0" [ "$rc" -eq 0 ]
check "run.sh names the screenshot" grep -q 'screenshot in build/quorvel-run.png' <<<"$out"
if [[ $out =~ \(600x400\ at\ ([0-9]+),([0-9]+)\) ]]; then
  x=${BASH_REMATCH[1]}
  y=${BASH_REMATCH[2]}
  # The text area is black, the window's background is not (points clear of the driver prompt).
  check "text area in the picture" [ "$(pixel $((x + 40)) $((y + 370)))" = "0,0,0" ]
  check "window background in the picture" [ "$(pixel $((x + 300)) $((y + 60)))" != "0,0,0" ]
else
  check "run.sh names the window's place" false
fi

# A program that cannot start: an error, no picture.
rm -f "$shot"
echo "not a program" >"$tmp/dist/Quorvel.exe"
out=$("$tmp/scripts/run.sh" "${args[@]}" 2>&1)
rc=$?
echo "$out"
check "a broken Quorvel.exe fails run.sh" [ "$rc" -ne 0 ]
check "a broken Quorvel.exe leaves no screenshot" [ ! -e "$shot" ]

echo "run.sh: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
