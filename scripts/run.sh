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
if [ -z "${DISPLAY:-}" ]; then
  # No display: Quorvel runs on Xvfb until a screenshot is taken (build/quorvel-run.png).
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    ../cmake/wine64-run.sh wineboot --init >/dev/null 2>&1; /usr/lib/wine/wineserver -w 2>/dev/null
    ../cmake/wine64-run.sh ./Quorvel.exe & pid=$!
    python3 ../scripts/screenshot.py ../build/quorvel-run.png 120
    kill "$pid" 2>/dev/null; /usr/lib/wine/wineserver -k 2>/dev/null; exit 0'
fi
exec ../cmake/wine64-run.sh ./Quorvel.exe
