#!/usr/bin/python3
"""Prints one benchmark suite's figures and ratios.

  report.py TITLE OURS BENCHMARK_JSON INFO_JSON [PEER=FIGURES_JSON ...]

BENCHMARK_JSON is Google Benchmark's JSON output with benchmarks named
<input>/<implementation>, a real time per file and a counter `pixels` (the
pixels each run handles); with repetitions, the medians are taken. OURS
names pixkit's implementation among them, every other implementation is a
peer. INFO_JSON maps each input to its number of images. Each PEER=FILE adds
a peer measured outside it: a JSON object input -> files per second.

Prints MB/s (10^6 pixels per second) for every input and implementation,
our speed as a multiple of each peer's, and the geometric means of those
multiples over all files, over single images of 100k pixels or more, and
over the rest (smaller files and animations).
"""
import json
import math
import sys

LARGE_PIXELS = 100_000
SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def read_benchmarks(path):
    """input -> implementation -> files/s, and input -> pixels."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = any(b.get("aggregate_name") == "median" for b in runs)
    rates, pixels = {}, {}
    for b in runs:
        if b.get("error_occurred"):  # a peer that cannot decode the file: no figure
            print(f"{b['name']}: {b.get('error_message', 'failed')}", file=sys.stderr)
            continue
        if medians != (b.get("aggregate_name") == "median"):
            continue
        name, impl = b.get("run_name", b["name"]).split("/")[:2]
        rates.setdefault(name, {})[impl] = 1.0 / (b["real_time"] * SECONDS[b["time_unit"]])
        pixels[name] = b["pixels"]
    return rates, pixels


def geometric_mean(values):
    return math.exp(sum(map(math.log, values)) / len(values)) if values else float("nan")


def main():
    title, ours, bench_json, info_json = sys.argv[1:5]
    rates, pixels = read_benchmarks(bench_json)
    with open(info_json) as f:
        images = json.load(f)
    for extra in sys.argv[5:]:
        peer, path = extra.split("=", 1)
        with open(path) as f:
            for name, value in json.load(f).items():
                if name in rates:
                    rates[name][peer] = value
    impls = [ours] + sorted({i for v in rates.values() for i in v} - {ours})
    peers = impls[1:]
    width = max(len(n) for n in rates) + 2
    print(f"\n{title} (MB/s of pixels; ratio = {ours} speed / peer speed)")
    print(f"{'input':<{width}}{'images':>7}{'pixels':>10}" + "".join(f"{i:>9}" for i in impls) +
          "".join(f"{ours + '/' + p:>15}" for p in peers))
    groups = {"all files": [], "single images of 100k pixels or more": [], "smaller files and animations": []}
    for name in sorted(rates):
        row = rates[name]
        line = f"{name:<{width}}{images.get(name, 1):>7}{int(pixels[name]):>10}"
        line += "".join(f"{row[i] * pixels[name] / 1e6:>9.1f}" if i in row else f"{'-':>9}" for i in impls)
        ratios = {p: row[ours] / row[p] for p in peers if p in row and ours in row}
        line += "".join(f"{ratios[p]:>15.2f}" if p in ratios else f"{'-':>15}" for p in peers)
        print(line)
        large = images.get(name, 1) == 1 and pixels[name] >= LARGE_PIXELS
        for group in ("all files", "single images of 100k pixels or more" if large else "smaller files and animations"):
            groups[group].append(ratios)
    for group, members in groups.items():
        label = f"geometric mean, {group} ({len(members)})"
        print(f"{label:<{width + 17 + 9 * len(impls)}}" +
              "".join(f"{geometric_mean([r[p] for r in members if p in r]):>15.2f}" for p in peers))


if __name__ == "__main__":
    main()
