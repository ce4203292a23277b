#!/usr/bin/python3
"""Times Pillow's GIF encoder on the pixels of the benchmark files and
prints one JSON object: file stem -> files/second.

  pillow_encode.py FOLDER SIZES_JSON [PREFIX] [SECONDS]

Each file's first image is read with Pillow beforehand into a fresh "P"
image (its colour indices, within the image's own rectangle, and its
palette; nothing else), the pixels that encode_bench writes. The timed part is the
save alone, into memory: no quantisation, no palette optimisation, interlaced
only when the file was. SIZES_JSON receives file stem -> bytes written.
Each file is saved repeatedly for about SECONDS (default 1); the figure is
the best of five rounds.
"""
import io
import json
import os
import sys
from peer_timing import best_rate

from PIL import Image


def indexed_copy(path):
    with Image.open(path) as source:
        box = source.tile[0][1]  # the first image's rectangle on the screen
        interlaced = bool(source.tile[0][3][1])  # the GIF decoder's (bits, interlace, ...)
        source.load()
        image = source.crop(box)
        picture = Image.frombytes("P", image.size, image.tobytes())
        # A grey picture (mode "L") has its indices as grey levels.
        picture.putpalette(source.getpalette() or [level for level in range(256) for _ in range(3)])
    return picture, interlaced


def save(picture, interlaced):
    out = io.BytesIO()
    picture.save(out, "GIF", optimize=False, interlace=interlaced)
    return out.getbuffer().nbytes


def rate(picture, interlaced, seconds):
    return best_rate(lambda: save(picture, interlaced), seconds)


def main():
    folder, sizes_path = sys.argv[1], sys.argv[2]
    prefix = sys.argv[3] if len(sys.argv) > 3 else "decode_"
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 1.0
    rates, sizes = {}, {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(prefix) and name.endswith(".gif"):
            picture, interlaced = indexed_copy(os.path.join(folder, name))
            rates[name[:-4]] = rate(picture, interlaced, seconds)
            sizes[name[:-4]] = save(picture, interlaced)
    with open(sizes_path, "w") as f:
        json.dump(sizes, f)
    json.dump(rates, sys.stdout)
    print()


if __name__ == "__main__":
    main()
