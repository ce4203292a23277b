#!/usr/bin/python3
"""Writes the seed corpus of decode_fuzzer: a few tiny GIFs covering the
record kinds, colour maps, interlacing, code sizes 2 to 8, a full table with
and without a clear code, and an empty frame.

  make_decode_seeds.py [OUTDIR]   (default fuzz/corpus/decode_fuzzer)
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from gif_lzw import lzw_data, sub_blocks  # noqa: E402


def word(n):
    return n.to_bytes(2, "little")


def gif(width, height, bits, pixels, interlace=False, local=False, clear_when_full=True, extensions=b""):
    size = max(2, bits)
    table = bytes(random.Random(bits).randrange(256) for _ in range(3 << bits))
    screen = b"GIF89a" + word(width) + word(height) + bytes([(0x00 if local else 0x80) | (bits - 1) << 4 | (bits - 1), 0, 0])
    if not local:
        screen += table
    packed = (0x80 | (bits - 1) if local else 0) | (0x40 if interlace else 0)
    image = b"\x2c" + word(0) + word(0) + word(width) + word(height) + bytes([packed]) + (table if local else b"")
    return screen + extensions + image + bytes([size]) + sub_blocks(lzw_data(pixels, size, clear_when_full)) + b";"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "decode_fuzzer")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1)
    seeds = {
        # 3 x 1, codes clear, 1, 6 (defined by itself), end.
        "three-ones.gif": b"GIF87a" + word(3) + word(1) + b"\x01\0\0" + b"\x2c" + word(0) * 2 + word(3) + word(1)
        + b"\x01\x02\x02\x8c\x0b\x00;",
        "interlaced-8x8-4c.gif": gif(8, 8, 2, [rng.randrange(4) for _ in range(64)], interlace=True),
        "local-map-extensions.gif": gif(5, 3, 1, [1, 0, 1, 1, 0] * 3, local=True,
                                        extensions=b"\x21\xfe\x03abc\x00\x21\xf9\x04\x01\x02\x03\x04\x00"),
        "noise-80x60-256c.gif": gif(80, 60, 8, [rng.randrange(256) for _ in range(4800)]),
        "noise-80x60-no-clear.gif": gif(80, 60, 8, [rng.randrange(256) for _ in range(4800)], clear_when_full=False),
        "runs-64x16-16c.gif": gif(64, 16, 4, [(x // 5 + y) % 16 for y in range(16) for x in range(64)]),
        "flat-100x100-2c.gif": gif(100, 100, 1, [1] * 10000),
        "empty-frame.gif": b"GIF89a" + word(2) + word(2) + b"\x00\0\0" + b"\x2c" + word(0) * 4 + b"\x00\x02\x01\x28\x00;",
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
