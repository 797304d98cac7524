#!/bin/sh
# Runs a 32-bit Windows program under the 32-bit Wine (an i386 program, started through qemu
# user-mode emulation registered with binfmt_misc; see scripts/setup-i386.sh).
# The prefix is a 64-bit one inside the build tree, made by the native 64-bit Wine; its
# wineserver runs natively too, so that only the program itself is emulated.
# Exits 77 (reported by CTest as skipped) with the reason when 32-bit programs cannot run here.
# The drivers' message boxes are real windows, answered by the test as a user would: without
# a display (DISPLAY unset) the program runs on an Xvfb of its own that ends with it.
#
# wine32-run.sh --no-display PROGRAM ...: the program makes no window and runs without one.
here=$(cd "$(dirname "$0")" && pwd)
need_display=1
if [ "${1:-}" = "--no-display" ]; then
  need_display=0
  shift
fi
src=$(dirname "$here")

skip() {
  echo "SKIPPED: the 32-bit Windows tests cannot run here: $1"
  exit 77
}
if [ -f "$src/build/i386-unavailable" ]; then
  skip "$(cat "$src/build/i386-unavailable")"
fi
bm=/proc/sys/fs/binfmt_misc
grep -qx enabled "$bm/qemu-i386" 2>/dev/null ||
  skip "no enabled qemu-i386 entry in $bm (run scripts/setup-i386.sh as root)"
[ -x /usr/lib/wine/wine ] || skip "no 32-bit Wine in /usr/lib/wine/wine (run scripts/setup-i386.sh as root)"
[ -x /usr/lib/wine/wine64 ] || skip "no 64-bit Wine in /usr/lib/wine/wine64"

if [ -z "${WINEPREFIX:-}" ]; then
  # The build tree: the nearest parent folder holding CMakeCache.txt.
  d=$PWD
  while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ -f "$d/CMakeCache.txt" ] || d=$PWD
  WINEPREFIX="$d/wineprefix32"
fi
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
mkdir -p "$WINEPREFIX"
. "$here/wineprefix.sh"
# The first run makes the prefix: one run at a time prepares it (tests start side by side). The
# lock is not handed on: a wineserver started meanwhile would hold it for as long as it runs.
{
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 9>&-
  fi
  # A crash ends the program at once, with Wine's report, instead of waiting for a debugger.
  quiet_crashes "$WINEPREFIX" 9>&-
  # The 64-bit Wine fills syswow64 only when it finds the 32-bit DLLs beside its own; Debian
  # keeps them apart. Links to the 32-bit Wine's DLLs stand for the copies.
  dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
  wow=$WINEPREFIX/drive_c/windows/syswow64
  if [ -d "$dlls" ] && [ ! -e "$wow/kernel32.dll" ]; then
    mkdir -p "$wow"
    for f in "$dlls"/*; do
      [ -e "$wow/$(basename "$f")" ] || ln -s "$f" "$wow/"
    done
  fi
} 9>"$WINEPREFIX.lock"
# qemu maps the guest into a reserved range: 0x90000000 bytes hold Wine's fixed areas (up to
# its shared user data at 0x7ffe0000) and keep its address-space scans short.
export QEMU_RESERVED_VA=0x90000000
if [ "$need_display" = 0 ] || [ -n "${DISPLAY:-}" ]; then
  exec /usr/lib/wine/wine "$@"
fi
exec "$here/private-xvfb.sh" /usr/lib/wine/wine "$@"
