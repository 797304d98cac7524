#!/usr/bin/env bash
# Starts the main job: Quorvel under 64-bit Wine (needs a display), once it is built.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f dist/Quorvel.exe ]; then
  echo "dist/Quorvel.exe is not built yet; deliverables so far:"
  ls -1 dist
  exit 0
fi
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix-run}
cd dist
exec ../cmake/wine64-run.sh ./Quorvel.exe
