#!/usr/bin/python3
"""Prints one benchmark suite's figures and ratios.

  report.py TITLE OURS BENCHMARK_JSON [PEER=FIGURES_JSON ...]

BENCHMARK_JSON is Google Benchmark's JSON output with benchmarks named
<input>/<implementation> and a bytes_per_second figure; OURS names pixkit's
implementation among them, every other implementation is a peer. Each
PEER=FILE adds a peer measured outside it: a JSON object input -> bytes per
second. Prints MB/s (10^6 bytes of pixels per second) for every input and
implementation, our speed as a multiple of each peer's, and the geometric
mean of those multiples.
"""
import json
import math
import sys


def main():
    title, ours, bench_json = sys.argv[1:4]
    figures = {}  # input -> implementation -> bytes/s
    with open(bench_json) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration":
                continue
            name, impl = b["name"].split("/")[:2]
            figures.setdefault(name, {})[impl] = b["bytes_per_second"]
    for extra in sys.argv[4:]:
        peer, path = extra.split("=", 1)
        with open(path) as f:
            for name, value in json.load(f).items():
                if name in figures:
                    figures[name][peer] = value
    impls = [ours] + sorted({i for v in figures.values() for i in v} - {ours})
    peers = impls[1:]
    width = max(len(n) for n in figures) + 2
    print(f"\n{title} (MB/s of pixels; ratio = {ours} speed / peer speed)")
    header = f"{'input':<{width}}" + "".join(f"{i:>10}" for i in impls) + "".join(f"{ours + '/' + p:>16}" for p in peers)
    print(header)
    ratios = {p: [] for p in peers}
    for name in sorted(figures):
        row = figures[name]
        line = f"{name:<{width}}" + "".join(f"{row.get(i, float('nan')) / 1e6:>10.1f}" for i in impls)
        for p in peers:
            if ours in row and p in row:
                r = row[ours] / row[p]
                ratios[p].append(r)
                line += f"{r:>16.2f}"
            else:
                line += f"{'-':>16}"
        print(line)
    print(f"{'geometric mean':<{width}}" + " " * (10 * len(impls)) +
          "".join(f"{math.exp(sum(map(math.log, ratios[p])) / len(ratios[p])):>16.2f}" if ratios[p] else f"{'-':>16}"
                  for p in peers))


if __name__ == "__main__":
    main()
