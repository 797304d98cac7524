#!/usr/bin/env bash
# Configures and builds the given presets (default: all three builds) and puts the
# deliverables into dist/: the 32-bit DLLs from win32, Quorvel.exe from win64.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native win64 win32)
for p in "${presets[@]}"; do
  echo "== build $p"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$(nproc)"
done
mkdir -p dist
for p in "${presets[@]}"; do
  case "$p" in
    win32) cmake --install build/win32 --prefix dist >/dev/null ;;
    win64) cmake --install build/win64 --prefix dist >/dev/null ;;
  esac
done
echo "== deliverables in dist/:"
ls -1 dist
