#!/usr/bin/env python3
"""bench-report.py RESULTS.json: the figures of a zel_bench run (--benchmark_out_format=json).

Prints each "_ZCLString"/"<name>_Other" pair as a ratio to its baseline (BM_X_ZCLString against
BM_X_StdString and so on), the ratio counter of the benchmarks that measure two things in turn
(BM_SendMsg_*Against*: a logged send at most 2 x an unlogged one) and the throughput and round
trip figures (the throughput of zeltcp against plain sockets and a plain pipeline of zeltcp's
shape, for each order of the passes on its own). A run that matched no benchmark leaves an
empty file: that is said, exit 0.
"""
import json, sys

try:
    with open(sys.argv[1]) as f:
        text = f.read()
except FileNotFoundError:
    text = ""
every = json.loads(text)["benchmarks"] if text.strip() else []
if not every:
    print("no benchmark matches the filter: nothing to report")
    sys.exit(0)
results = [b for b in every if b.get("run_type", "iteration") == "iteration"]
runs = {b["name"]: b["cpu_time"] for b in results}
baselines = {"ZCLString": "StdString", "Interp": "L2Text"}  # interpreters: goal at most 5 x
print("\nratios (lower is better):")
for name, t in sorted(runs.items()):
    for ours, base in baselines.items():
        if name.endswith("_" + ours):
            other = name[: -len(ours)] + base
            if other in runs and runs[other] > 0:
                print(f"  {name[:-len(ours)-1]:<28} {t / runs[other]:6.2f} x {base}")
for b in results:
    if "ratio" in b:
        print(f"  {b['name'].split('/')[0]:<40} {b['ratio']:6.2f} x")
for b in every:
    if b["name"].startswith("BM_Throughput_ZeltcpVsPlainSockets") and "zeltcp_to_plain" in b:
        order = b["name"].split("/")[1].replace("_", " ")
        runs = [i for i in range(1, 100) if f"run_{i}" in b]
        runs_text = ", ".join(f"{b[f'run_{i}']:.2f}" for i in runs)
        print(f"  {order} (load {b['load']:.2f} at the start):")
        print(f"    frames per second, zeltcp / plain sockets: median {b['zeltcp_to_plain']:.2f} of {runs_text}"
              f" ({b['zeltcp_fps']:.0f} / {b['plain_fps']:.0f}; goal at least 0.8)")
        print(f"    frames per second, zeltcp / plain pipeline of zeltcp's shape: median {b['zeltcp_to_pipeline']:.2f}"
              f" ({b['zeltcp_fps']:.0f} / {b['pipeline_fps']:.0f}; goal at least 0.9)")
        for side in ("zeltcp", "plain", "pipeline"):
            fps_text = ", ".join(f"{b[f'{side}_fps_{i}'] / 1000:.0f}k" for i in runs)
            print(f"    {side:<8} runs {fps_text}; CPU per frame {b[side + '_cpu_us']:.2f} us, of it the sending"
                  f" thread {b[side + '_send_cpu_us']:.2f} us; {b[side + '_switches_per_kframe']:.1f} context"
                  f" switches per 1000 frames")
        print(f"    CPU per frame, zeltcp / plain sockets: {b['zeltcp_cpu_us'] / b['plain_cpu_us']:.2f} (goal at most 1.5)")
    if b["name"].startswith("BM_RoundTrip_Zeltcp") and "median_us" in b:
        print(f"  round trip through zeltcp: median {b['median_us']:.1f} us, 99th percentile {b['p99_us']:.1f} us"
              f" (goal: median below 100 us)")
    if b["name"].startswith("BM_Throughput_GatewayVsDirectTcp") and "gateway_to_direct" in b:
        print(f"  frames per second, gateway mode / direct TCP through the fake gateway: {b['gateway_to_direct']:.2f}"
              f" ({b['gateway_fps']:.0f} / {b['direct_fps']:.0f}; goal at least 0.8)")
