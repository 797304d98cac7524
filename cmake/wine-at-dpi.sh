#!/usr/bin/env bash
# A dialog test case at another DPI: one case of a win64 test program on a copy of the build's
# Wine prefix whose LogPixels give that DPI (the build's prefix keeps 96 for the other tests),
# with a wineserver, a Wine desktop and an Xvfb of its own. The program learns the DPI from
# ZEL_TEST_DPI (zeltest/dialogfit.h).
#   wine-at-dpi.sh <test program.exe> <build folder> <dpi> <case>
# Exit 0 passed, 1 failed, 77 skipped (no Wine prefix yet).
set -uo pipefail
exe=$1 build=$2 dpi=$3 case=$4
cmake_dir=$(cd "$(dirname "$0")" && pwd)
source "$cmake_dir/wineprefix.sh"
source_prefix=${WINEPREFIX:-$build/wineprefix}
stem=dpi-$(basename "$exe" .exe)

[ -f "$source_prefix/system.reg" ] || { echo "skipped: no Wine prefix at $source_prefix (wineboot --init makes it)"; exit 77; }
for old in "$build/$stem"-*/; do  # what a run of this program that was stopped left behind
  [ -d "$old" ] && { remove_prefix "${old}prefix"; rm -rf "$old"; }
done
work=$(mktemp -d "$build/$stem-XXXXXX")  # beside the prefix, whose files the copy links
prefix=$work/prefix
cleanup() {
  trap - EXIT
  remove_prefix "$prefix"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

copy_prefix "$source_prefix" "$prefix" || fail "copy of the Wine prefix"
export WINEPREFIX=$prefix
for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
  timeout 120 "$cmake_dir/wine64-run.sh" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >"$work/reg.out" 2>&1 || { cat "$work/reg.out"; fail "LogPixels $dpi in $key"; }
done

cd "$(dirname "$exe")" || fail "no folder of $exe"
ZEL_TEST_DPI=$dpi timeout 240 "$cmake_dir/private-xvfb.sh" "$cmake_dir/wine-desktop.sh" \
  "$cmake_dir/wine64-run.sh" "$exe" --gtest_color=no --gtest_filter="$case" >"$work/test.out" 2>&1
rc=$?
tr -d '\r' <"$work/test.out" | tee "$work/test.txt"
[ $rc -eq 0 ] || fail "$case at $dpi DPI ended with $rc"
grep -q '^\[  PASSED  \] 1 test' "$work/test.txt" || fail "$case did not pass at $dpi DPI"
echo "$case at $dpi DPI: 1 passed, 0 failed"
