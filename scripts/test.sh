#!/usr/bin/env bash
# Checks the layout of the C and C++ files (clang-format), then builds and runs every test of
# all builds: native (ASan + UBSan), native-tsan,
# win64 (under Wine, GUI tests on Xvfb), win32 (export tables of the shipped DLLs and the
# DLLs themselves under the 32-bit Wine on Xvfb), then the libFuzzer targets.
# Exits non-zero when any build or test fails, or when a process it started still runs at its end.
set -uo pipefail
cd "$(dirname "$0")/.."
source cmake/wineprefix.sh  # has_env
# Every process of this run carries this mark in its environment, Wine's programs and
# wineservers too (the first Wine program of a prefix starts them): at the end none may be left.
export ZEL_TEST_RUN="$$-$(date +%s%N)"
jobs=$(nproc)
status=0
passed=0
failed=0
log=$(mktemp)

run_ctest() {  # preset, then the command prefix (if any)
  local preset=$1; shift
  echo "== test $preset"
  "$@" ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f)); failed=$((failed + f))
  fi
  [ "$rc" -eq 0 ] || { echo "!! $preset tests failed"; status=1; }
}

# The layout of every tracked C and C++ file (.clang-format; scripts/format.sh rewrites them).
echo "== format"
if scripts/format.sh --check >"$log" 2>&1; then
  passed=$((passed + 1)); echo "format: every tracked C/C++ file as clang-format lays it out"
else
  grep -oE '^[A-Za-z0-9_./-]+:[0-9]+:[0-9]+: (error|warning)' "$log" | cut -d: -f1 | sort -u | head -n 40
  tail -n 5 "$log"; echo "!! format check failed (scripts/format.sh formats the files)"; status=1; failed=$((failed + 1))
fi

for p in native native-tsan win64 win32; do
  echo "== build $p"
  if ! { cmake --preset "$p" >/dev/null && cmake --build --preset "$p" -j "$jobs"; } >"$log" 2>&1; then
    tail -n 60 "$log"; echo "!! $p build failed"; status=1; failed=$((failed + 1))
    eval "built_${p//-/_}=0"
  else
    eval "built_${p//-/_}=1"
  fi
done

[ "${built_native:-0}" = 1 ] && run_ctest native
[ "${built_native_tsan:-0}" = 1 ] && run_ctest native-tsan
if [ "${built_win64:-0}" = 1 ]; then
  # A Wine prefix of the build tree's own, made once before the tests start.
  export WINEPREFIX=$PWD/build/win64/wineprefix
  cmake/wine64-run.sh wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  run_ctest win64 xvfb-run -a -s "-screen 0 1280x1024x24" cmake/wine-desktop.sh
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  unset WINEPREFIX
fi
# The shipped DLLs' message boxes are real windows: the 32-bit host answers them on an Xvfb
# that cmake/wine32-run.sh starts itself, as it does for `ctest --preset win32` anywhere. A skip
# fails the run where 32-bit programs can run (scripts/setup-i386.sh wrote no reason).
if [ "${built_win32:-0}" = 1 ]; then
  run_ctest win32 env -u DISPLAY CTEST_OUTPUT_ON_FAILURE=1
  if [ ! -f build/i386-unavailable ] && grep -q '(Skipped)' "$log"; then
    skipped=$(grep -c '(Skipped)' "$log")
    grep '(Skipped)' "$log"; echo "!! win32 tests skipped although 32-bit programs can run here"
    status=1; passed=$((passed - skipped)); failed=$((failed + skipped))
  fi
fi

# libFuzzer targets (clang): 30 s each; a crash or a failed build fails the run.
echo "== fuzz"
if { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs"; } >"$log" 2>&1; then
  targets=(build/fuzz/fuzz/*_fuzz)
  for t in "${targets[@]}"; do
    corpus="$PWD/build/fuzz/corpus/$(basename "$t")"  # absolute: a target may change its directory
    mkdir -p "$corpus"
    if "$t" -max_total_time=30 "$corpus" >"$log" 2>&1; then
      passed=$((passed + 1)); echo "fuzz $(basename "$t"): $(grep -E '^Done [0-9]+ runs' "$log")"
    else
      tail -n 40 "$log"; echo "!! fuzz $(basename "$t") failed"; status=1; failed=$((failed + 1))
    fi
  done
else
  tail -n 60 "$log"; echo "!! fuzz build failed"; status=1; failed=$((failed + 1))
fi

# Nothing this run started may still run. The build prefixes' wineservers (which stay a few
# seconds after their last program) are ended with their programs; the rest gets a short grace.
echo "== processes"
for prefix in build/win64/wineprefix build/win32/wineprefix32; do
  [ -f "$prefix/system.reg" ] && WINEPREFIX=$PWD/$prefix /usr/lib/wine/wineserver -k 2>/dev/null
done
left_running() {  # fills "left" with "pid: command line" of each process with the mark but this shell
  local d arg cmd
  left=()
  for d in /proc/[0-9]*; do
    [ "${d#/proc/}" != $$ ] && has_env "${d#/proc/}" "ZEL_TEST_RUN=$ZEL_TEST_RUN" || continue
    cmd=
    { while IFS= read -r -d '' arg; do cmd+="${cmd:+ }$arg"; done <"$d/cmdline"; } 2>/dev/null
    left+=("${d#/proc/}: $cmd")
  done
}
for _ in $(seq 20); do
  left_running
  [ ${#left[@]} -eq 0 ] && break
  sleep 0.5
done
if [ ${#left[@]} -eq 0 ]; then
  passed=$((passed + 1)); echo "processes: none of this run's still running"
else
  echo "!! still running, started by this run (killed now):"
  printf '  %s\n' "${left[@]}"
  for entry in "${left[@]}"; do kill -KILL "${entry%%:*}" 2>/dev/null; done
  status=1; failed=$((failed + 1))
fi

rm -f "$log"
echo "all builds: $passed passed, $failed failed"
exit $status
