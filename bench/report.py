#!/usr/bin/python3
"""Prints one benchmark suite's figures and ratios.

  report.py TITLE OURS INFO_JSON BENCHMARK_JSON[,...] [PEER=FIGURES_JSON[,...] ...]

Each BENCHMARK_JSON is one round of Google Benchmark's JSON output with
benchmarks named <input>/<implementation>, a real time per file and a
counter `pixels` (the pixels each run handles). OURS names pixkit's
implementation among them, every other implementation is a peer. INFO_JSON
maps each input to its number of images. Each PEER=FILE adds a peer
measured outside it, one file a round: a JSON object input -> files per
second.

Prints MB/s (10^6 pixels per second) for every input and implementation,
the median over the rounds, and our speed as a multiple of each peer's, the
median of the rounds' multiples; then the geometric means of the multiples
over all files, over single images of 100k pixels or more, and over the
rest (smaller files and animations).
"""
import json
import math
import statistics
import sys

LARGE_PIXELS = 100_000
SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def read_round(path, rates, pixels):
    """Adds one round's input -> implementation -> files/s to `rates`."""
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("error_occurred"):  # a peer that cannot decode the file: no figure
                print(f"{b['name']}: {b.get('error_message', 'failed')}", file=sys.stderr)
                continue
            if b.get("run_type", "iteration") != "iteration":
                continue
            name, impl = b["name"].split("/")[:2]
            rates.setdefault(name, {})[impl] = 1.0 / (b["real_time"] * SECONDS[b["time_unit"]])
            pixels[name] = b["pixels"]


def geometric_mean(values):
    return math.exp(sum(map(math.log, values)) / len(values)) if values else float("nan")


def main():
    title, ours, info_json, bench_jsons = sys.argv[1:5]
    with open(info_json) as f:
        images = json.load(f)
    rounds, pixels = [], {}  # one input -> implementation -> files/s per round
    for path in bench_jsons.split(","):
        rounds.append({})
        read_round(path, rounds[-1], pixels)
    for extra in sys.argv[5:]:
        peer, paths = extra.split("=", 1)
        for rates, path in zip(rounds, paths.split(",")):
            with open(path) as f:
                for name, value in json.load(f).items():
                    if name in rates:
                        rates[name][peer] = value
    names = sorted(pixels)
    impls = [ours] + sorted({i for r in rounds for v in r.values() for i in v} - {ours})
    peers = impls[1:]
    width = max(len(n) for n in names) + 2
    print(f"\n{title} (MB/s of pixels, medians of {len(rounds)} rounds; ratio = {ours} speed / peer speed)")
    print(f"{'input':<{width}}{'images':>7}{'pixels':>10}" + "".join(f"{i:>9}" for i in impls) +
          "".join(f"{ours + '/' + p:>15}" for p in peers))
    groups = {"all files": [], "single images of 100k pixels or more": [], "smaller files and animations": []}
    for name in names:
        line = f"{name:<{width}}{images.get(name, 1):>7}{int(pixels[name]):>10}"
        for impl in impls:
            speeds = [r[name][impl] * pixels[name] / 1e6 for r in rounds if impl in r.get(name, {})]
            line += f"{statistics.median(speeds):>9.1f}" if speeds else f"{'-':>9}"
        ratios = {}
        for p in peers:
            each = [r[name][ours] / r[name][p] for r in rounds if ours in r.get(name, {}) and p in r.get(name, {})]
            if each:
                ratios[p] = statistics.median(each)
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
