#!/usr/bin/python3
"""Prints the size of the GIF each encoder wrote for each benchmark input.

  encode_sizes.py BENCHMARK_JSON PEER=SIZES_JSON ...

BENCHMARK_JSON is encode_bench's Google Benchmark output (counter
output_bytes of <input>/pixkit); each PEER=FILE is a JSON object
input -> bytes.
"""
import json
import sys


def main():
    sizes = {}  # input -> encoder -> bytes
    with open(sys.argv[1]) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type", "iteration") == "iteration" and "output_bytes" in b:
                name, impl = b["name"].split("/")[:2]
                sizes.setdefault(name, {})[impl] = int(b["output_bytes"])
    peers = []
    for extra in sys.argv[2:]:
        peer, path = extra.split("=", 1)
        peers.append(peer)
        with open(path) as f:
            for name, value in json.load(f).items():
                sizes.setdefault(name, {})[peer] = int(value)
    impls = ["pixkit"] + peers
    width = max(len(n) for n in sizes) + 2
    print(f"\nEncoded sizes (bytes of GIF written)")
    print(f"{'input':<{width}}" + "".join(f"{i:>12}" for i in impls))
    for name in sorted(sizes):
        print(f"{name:<{width}}" + "".join(f"{sizes[name].get(i, 0):>12}" for i in impls))


if __name__ == "__main__":
    main()
