#!/usr/bin/env bash
# The setup dialogs at another DPI: the caption case of the setup GUI test program on a copy of
# the build's Wine prefix whose LogPixels give that DPI (the build's prefix keeps 96 for the
# other tests), with a wineserver, a Wine desktop and an Xvfb of its own.
#   setup_gui_dpi.sh <zeltcp_setup_gui_tests.exe> <build folder> <dpi>
# Exit 0 passed, 1 failed, 77 skipped (no Wine prefix yet).
set -uo pipefail
exe=$1 build=$2 dpi=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../common/posix/wineprefix.sh"
cmake_dir=$(cd "$here/../../../../cmake" && pwd)
source_prefix=${WINEPREFIX:-$build/wineprefix}
case=SetupGui.EveryCaptionFitsItsControlAtTheDisplaysDpi

[ -f "$source_prefix/system.reg" ] || { echo "skipped: no Wine prefix at $source_prefix (wineboot --init makes it)"; exit 77; }
for old in "$build"/setup-dpi-*/; do  # what a run that was stopped left behind
  [ -d "$old" ] && { remove_prefix "${old}prefix"; rm -rf "$old"; }
done
work=$(mktemp -d "$build/setup-dpi-XXXXXX")  # beside the prefix, whose files the copy links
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
ZELTCP_SETUP_DPI=$dpi timeout 240 "$cmake_dir/private-xvfb.sh" "$cmake_dir/wine-desktop.sh" \
  "$cmake_dir/wine64-run.sh" "$exe" --gtest_color=no --gtest_filter="$case" >"$work/test.out" 2>&1
rc=$?
tr -d '\r' <"$work/test.out" | tee "$work/test.txt"
[ $rc -eq 0 ] || fail "$case at $dpi DPI ended with $rc"
grep -q '^\[  PASSED  \] 1 test' "$work/test.txt" || fail "$case did not pass at $dpi DPI"
echo "the setup dialogs at $dpi DPI: 1 passed, 0 failed"
