#!/usr/bin/python3
"""Times Pillow's GIF decoder (Image.open(f), then load() of every frame) on
the benchmark files, and prints one JSON object: file stem -> files/second.

  pillow_decode.py FOLDER [PREFIX] [SECONDS]

Each file is decoded repeatedly from memory for about SECONDS (default 1);
the figure is the best of five rounds.
"""
import io
import json
import os
import sys
from peer_timing import best_rate

from PIL import Image, ImageSequence


def decode(data):
    with Image.open(io.BytesIO(data)) as image:
        for frame in ImageSequence.Iterator(image):
            frame.load()


def rate(data, seconds):
    return best_rate(lambda: decode(data), seconds)


def main():
    folder = sys.argv[1]
    prefix = sys.argv[2] if len(sys.argv) > 2 else "decode_"
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    results = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(prefix) and name.endswith(".gif"):
            with open(os.path.join(folder, name), "rb") as f:
                results[name[:-4]] = rate(f.read(), seconds)
    json.dump(results, sys.stdout)
    print()


if __name__ == "__main__":
    main()
