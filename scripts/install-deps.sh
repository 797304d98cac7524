#!/usr/bin/env bash
# Installs what the three builds and their tests need on a Debian machine (run as root;
# as another user it runs itself again through sudo). xwd, xwininfo and ImageMagick's
# convert take and check the screenshot of scripts/run.sh.
# Idempotent: installing an installed package changes nothing.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq \
  ca-certificates cmake ninja-build gcc g++ make python3 binutils file \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev \
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64 \
  wine64 xvfb xauth \
  x11-apps x11-utils imagemagick
# The 32-bit Wine under qemu user-mode emulation, for the tests of the shipped 32-bit DLLs.
bash "$(dirname "$0")/setup-i386.sh"
