#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them (arguments go to zel_bench, e.g.
# --benchmark_filter=...) and prints their figures through scripts/bench-report.py.
# ZEL_BENCH_BASELINE_DLL may name another build of zeltcp.so for
# BM_SendMsg_UnloggedAgainstBaseline.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
out=build/bench/bench-results.json
rm -f "$out"
build/bench/bench/zel_bench --benchmark_format=console --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 scripts/bench-report.py "$out"
