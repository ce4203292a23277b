#!/usr/bin/python3
"""Writes GIFs with Pillow, an encoder independent of pixkit, for the
decoder's differential test.

  pillow_gifs.py OUTDIR COUNT SEED

For each case N: case_N.gif, and case_N.indexes holding the colour indices
that went in, row after row in display order, one byte per pixel. Sizes,
palette sizes, pixel patterns (noise, runs, stripes, flat areas) and
interlacing are drawn from the seed.
"""
import os
import random
import sys

from PIL import Image


def pixels(rng, width, height, colours):
    kind = rng.choice(["noise", "runs", "stripes", "flat", "mixed"])
    out = bytearray()
    if kind == "noise":
        out = bytearray(rng.randrange(colours) for _ in range(width * height))
    elif kind == "runs":
        while len(out) < width * height:
            out += bytes([rng.randrange(colours)]) * rng.randrange(1, 60)
    elif kind == "stripes":
        period = rng.randrange(1, 9)
        for y in range(height):
            out += bytes(((x // period + y) % colours) for x in range(width))
    elif kind == "flat":
        out = bytearray([rng.randrange(colours)]) * (width * height)
    else:
        while len(out) < width * height:
            if rng.random() < 0.5:
                out += bytes(rng.randrange(colours) for _ in range(rng.randrange(1, 30)))
            else:
                out += bytes([rng.randrange(colours)]) * rng.randrange(1, 200)
    return bytes(out[: width * height])


def main():
    outdir, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(seed)
    for n in range(count):
        width = rng.choice([1, 2, 3, 7, 8, 9, 16, 31, 64, rng.randrange(1, 400)])
        height = rng.choice([1, 2, 5, 8, 13, 17, rng.randrange(1, 300)])
        bits = rng.randrange(1, 9)
        colours = 1 << bits
        image = Image.new("P", (width, height))
        image.putpalette([rng.randrange(256) for _ in range(3 * colours)])
        data = pixels(rng, width, height, colours)
        image.putdata(data)
        image.save(os.path.join(outdir, f"case_{n:03}.gif"), "GIF", optimize=False,
                   interlace=rng.random() < 0.5)
        with open(os.path.join(outdir, f"case_{n:03}.indexes"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
