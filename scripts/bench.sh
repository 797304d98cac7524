#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; prints each "_ZCLString"/"<name>_Other"
# pair as a ratio to its baseline (BM_X_ZCLString against BM_X_StdString, BM_X_Logged against
# BM_X_Unlogged and so on). ZEL_BENCH_BASELINE_DLL may name another build of zeltcp.so for
# BM_SendMsg_Baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
out=build/bench/bench-results.json
build/bench/bench/zel_bench --benchmark_format=console --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"]: b["cpu_time"] for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
# interpreters: goal at most 5 x; a logged send: at most 2 x an unlogged one
baselines = {"ZCLString": "StdString", "Interp": "L2Text", "Logged": "Unlogged"}
print("\nratios (lower is better):")
for name, t in sorted(runs.items()):
    for ours, base in baselines.items():
        if name.endswith("_" + ours):
            other = name[: -len(ours)] + base
            if other in runs and runs[other] > 0:
                print(f"  {name[:-len(ours)-1]:<28} {t / runs[other]:6.2f} x {base}")
PY
