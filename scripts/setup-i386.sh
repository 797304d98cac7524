#!/usr/bin/env bash
# Lets this machine start 32-bit x86 programs (the 32-bit Wine) through qemu user-mode
# emulation registered with binfmt_misc. Idempotent; run as root.
# Exits 0 also when binfmt_misc cannot be registered here (the win32 tests then say they were
# skipped and why); the reason is written to build/i386-unavailable.
set -uo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq || exit 1
apt-get install -y -qq wine32:i386 qemu-user || exit 1

mkdir -p build
rm -f build/i386-unavailable
fail() { echo "$1" | tee build/i386-unavailable; exit 0; }

bm=/proc/sys/fs/binfmt_misc
if [ ! -e "$bm/register" ]; then
  mount -t binfmt_misc binfmt_misc "$bm" 2>/dev/null || fail "cannot mount binfmt_misc on $bm (no permission)"
fi
if [ ! -e "$bm/qemu-i386" ]; then
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':qemu-i386:M::%s:%s:/usr/bin/qemu-i386:F\n' "$magic" "$mask" > "$bm/register" 2>/dev/null ||
    fail "cannot register qemu-i386 with binfmt_misc (no permission)"
fi
grep -qx enabled "$bm/qemu-i386" || fail "the qemu-i386 binfmt entry is disabled"
echo "32-bit x86 programs run through qemu-i386"
