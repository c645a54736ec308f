#!/usr/bin/env python3
"""Prints every benchmark figure of Google Benchmark JSON files with its ratio to its floor.

A benchmark names its floor in its label: "floor=NAME", NAME being another benchmark of the same
file, and more floors beside it ("floor_hash=NAME"). The "floor" one is printed first and is the one
to judge by; a floor run on one core beside work that uses every core ("floor_one_core=NAME")
only shows what the threads gain, and is printed last. Figures are the least and the
median time over the repetitions: the CPU time of the benchmark's thread, or the wall-clock time
for a benchmark whose label holds "clock=real" (work spread over threads), its floor then timed
the same way; each ratio divides like by like (least by least, median by median), so 1.00 is as
fast as the floor. A benchmark that times itself (manual time: a child process, a floor run
beside each run) is shown with the times it measured, never the CPU time of the harness's
thread, and with its "ratio_to_..." counters (a floor it ran beside each run) when it has them.
    python3 scripts/bench_report.py out1.json [out2.json ...]
"""
import json
import os
import statistics
import sys

UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def figures(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    times, labels, order, manual, ratios = {}, {}, [], set(), {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        # Without the settings that Google Benchmark appends ("/real_time", "/iterations:3").
        run_parts = b["run_name"].split("/")
        name = "/".join(part for part in run_parts if part not in ("real_time", "manual_time") and ":" not in part)
        if name not in times:
            times[name] = {"real": [], "cpu": []}
            order.append(name)
        if "manual_time" in run_parts:
            manual.add(name)
        # A ratio the benchmark measured itself: "ratio_to_floor", "ratio_to_toolkit".
        for key in sorted(k for k in b if k.startswith("ratio_to_")):
            ratios.setdefault(name, {}).setdefault(key.removeprefix("ratio_to_"), []).append(b[key])
        unit = UNIT[b.get("time_unit", "ns")]
        times[name]["real"].append(b["real_time"] * unit)
        times[name]["cpu"].append(b["cpu_time"] * unit)
        if b.get("label"):
            labels[name] = b["label"]
    return data.get("context", {}), order, times, labels, manual, ratios


def parts(label):
    out = []
    for part in (label or "").split(";"):
        key, _, value = part.strip().partition("=")
        if value:
            out.append((key, value))
    return out


def floors(label):
    marks = [(k, v) for k, v in parts(label) if k.startswith("floor")]
    # The floor to judge by first, any one-core floor of threaded work last.
    return sorted(marks, key=lambda m: (m[0] != "floor", "one_core" in m[0]))


def clock(label, manual):
    return "real" if manual or ("clock", "real") in parts(label) else "cpu"


def main(paths):
    for path in paths:
        context, order, times, labels, manual, ratios = figures(path)
        load = context.get("load_avg", [])
        print(f"== {os.path.basename(path).removesuffix('.json')}  (load average at start: {', '.join(f'{x:.1f}' for x in load)}; "
              f"{context.get('num_cpus', '?')} CPUs)")
        print(f"{'benchmark':58} {'min ms':>10} {'median ms':>10}  {'ratio min/med':>14}  floor  (cpu: thread's CPU time, real: wall clock)")
        for name in sorted(order, key=lambda n: (n.split("/", 1)[-1], n)):
            kind = clock(labels.get(name), name in manual)
            t = times[name][kind]
            least, median = min(t), statistics.median(t)
            marks = floors(labels.get(name))
            if name in ratios:
                for i, (floor, r) in enumerate(ratios[name].items()):
                    head = f"{name:58} {least:10.3f} {median:10.3f}" if i == 0 else " " * 80
                    ratio = f"{min(r):.2f}/{statistics.median(r):.2f}"
                    print(f"{head}  {ratio:>14}  {floor}: run beside each run ({kind})")
                continue
            if not marks:
                print(f"{name:58} {least:10.3f} {median:10.3f}  {'':>14}  ({kind})")
                continue
            for i, (key, floor) in enumerate(marks):
                head = f"{name:58} {least:10.3f} {median:10.3f}" if i == 0 else " " * 80
                if floor not in times:
                    print(f"{head}  {'?':>14}  {key}: {floor} (not run)")
                    continue
                ft = times[floor][kind]
                ratio = f"{least / min(ft):.2f}/{median / statistics.median(ft):.2f}"
                print(f"{head}  {ratio:>14}  {key}: {floor} ({kind})")
        print()


if __name__ == "__main__":
    main(sys.argv[1:])
