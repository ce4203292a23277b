#!/usr/bin/python3
"""Prints one suite's figures and ratios from compare.py's samples.

  report.py TITLE SAMPLES_JSON INFO_JSON

INFO_JSON maps each input to its number of images and its kind of picture
(input_info.py). Prints MB/s (10^6 pixels per second, the median of the
samples) for every input and implementation, and pixkit's speed as a
multiple of each peer's: the median of the ratios of samples taken next to
each other. Then the geometric means of the multiples over all files, over
single images of 100k pixels or more, over the rest (smaller files and
animations), and over each kind of picture; the encoders' output sizes;
the files a peer refused; and any file whose pixels differed between
decoders.
"""
import json
import math
import statistics
import sys

LARGE_PIXELS = 100_000
OURS = "pixkit"


def geometric_mean(values):
    return f"{math.exp(sum(map(math.log, values)) / len(values)):.2f}" if values else "-"


def ratios(samples, peers):
    """pixkit's speed over each peer's: the median over adjacent samples."""
    ours = samples[OURS]
    return {p: statistics.median(theirs / mine for mine, theirs in zip(ours, samples[p])) for p in peers if p in samples}


def groups_of(images, info, pixels):
    large = images == 1 and pixels >= LARGE_PIXELS
    return ["all files", "single images of 100k pixels or more" if large else "smaller files and animations",
            f"kind: {info['kind']}"]


def print_files(title, result, infos, width):
    """The table of files; returns each group's list of ratios."""
    impls = result["implementations"]
    peers = impls[1:]
    print(f"\n{title} (MB/s of pixels, medians of {result['rounds'] * result['batches']} batches of "
          f"{result['batch_seconds'] * 1000:g} ms in {result['rounds']} rounds; ratio = {OURS} speed / peer speed)")
    print(f"one process on CPU {','.join(map(str, result['cpus']))}, malloc: {result['malloc']}")
    print(f"{'input':<{width}}{'kind':>11}{'images':>7}{'pixels':>10}" + "".join(f"{i:>9}" for i in impls) +
          "".join(f"{OURS + '/' + p:>14}" for p in peers))
    groups = {}
    for name in sorted(result["samples"]):
        samples, pixels, info = result["samples"][name], result["pixels"][name], infos[name]
        # The encoders write a file's first image alone.
        images = 1 if result.get("first_image_only") else info["images"]
        line = f"{name:<{width}}{info['kind']:>11}{images:>7}{pixels:>10}"
        line += "".join(f"{pixels / statistics.median(samples[i]) / 1e6:>9.1f}" if i in samples else f"{'-':>9}"
                        for i in impls)
        each = ratios(samples, peers)
        line += "".join(f"{each[p]:>14.2f}" if p in each else f"{'-':>14}" for p in peers)
        print(line)
        for group in groups_of(images, info, pixels):
            groups.setdefault(group, []).append(each)
    return groups


def print_means(result, groups, width):
    peers = result["implementations"][1:]
    order = ["all files", "single images of 100k pixels or more", "smaller files and animations"]
    order += sorted(g for g in groups if g not in order)
    for group in order:
        members = groups.get(group, [])
        label = f"geometric mean, {group} ({len(members)})"
        print(f"{label:<{width + 28 + 9 * len(peers) + 9}}" +
              "".join(f"{geometric_mean([r[p] for r in members if p in r]):>14}" for p in peers))
    first = peers[0]
    each = {name: ratios(samples, [first]).get(first, math.inf) for name, samples in result["samples"].items()}
    worst = min(each, key=each.get)
    print(f"worst file against {first}: {worst} ({each[worst]:.2f})")


def print_sizes(result, width):
    impls = result["implementations"]
    print(f"\nEncoded sizes (bytes of GIF written)")
    print(f"{'input':<{width}}" + "".join(f"{i:>12}" for i in impls))
    for name in sorted(result["sizes"]):
        print(f"{name:<{width}}" + "".join(f"{result['sizes'][name][i]:>12}" for i in impls))


def main():
    title, samples_path, info_path = sys.argv[1:4]
    with open(samples_path) as f:
        result = json.load(f)
    with open(info_path) as f:
        infos = json.load(f)
    width = max(len(n) for n in result["samples"]) + 2
    groups = print_files(title, result, infos, width)
    print_means(result, groups, width)
    if "sizes" in result:
        print_sizes(result, width)
    for failure in result.get("failures", []):
        print(f"no figure: {failure}")
    for difference in result.get("differences", []):
        print(f"PIXELS DIFFER: {difference}")


if __name__ == "__main__":
    main()
