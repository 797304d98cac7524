#!/bin/sh
# expect-crash.sh COMMAND...: runs a program that crashes on purpose (tests/crash/), through the
# test's Wine runner, and passes when it ended within 10 s of its crash with a nonzero exit code
# and Wine's report of the crash in its output, without a debugger. Exits 77 when the runner skips.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# A process group of its own: a debugger that the crash started goes with it on a failure.
setsid "$@" >"$out" 2>&1 &
pid=$!
crashed_at=
while kill -0 "$pid" 2>/dev/null; do
  now=$(date +%s)
  if [ -z "$crashed_at" ] && grep -q '^crashing on purpose' "$out"; then
    crashed_at=$now
  fi
  if [ -n "$crashed_at" ] && [ $((now - crashed_at)) -gt 10 ]; then
    kill -- -"$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    cat "$out"
    echo "FAIL: still running 10 s after its crash (waiting for a debugger?)"
    exit 1
  fi
  sleep 0.2
done
wait "$pid"
rc=$?
cat "$out"
[ "$rc" -eq 77 ] && exit 77
grep -q '^crashing on purpose' "$out" || { echo "FAIL: the program did not get to its crash"; exit 1; }
[ "$rc" -ne 0 ] || { echo "FAIL: exit code 0 after the crash"; exit 1; }
grep -q 'Unhandled' "$out" || { echo "FAIL: no crash report in the output"; exit 1; }
# winedbg's dump: a debugger was started (under the 64-bit Wine it ends by itself).
! grep -q '^Backtrace:' "$out" || { echo "FAIL: a debugger was started"; exit 1; }
echo "crashed, reported and ended at once (exit code $rc)"
