#!/usr/bin/python3
"""Reads every NAME.gif of a directory with Pillow and compares its colours
with NAME.rgb (three bytes per pixel, rows top to bottom). Prints each
mismatch; the exit status is the number of pictures that differ (at most 100).
"""
import pathlib
import sys

from PIL import Image

bad = 0
for gif in sorted(pathlib.Path(sys.argv[1]).glob("*.gif")):
    expected = gif.with_suffix(".rgb").read_bytes()
    try:
        with Image.open(gif) as im:
            im.load()
            got = im.convert("RGB").tobytes()
            size = im.size
    except Exception as error:  # noqa: BLE001 - any failure to read is a finding
        print(f"{gif.name}: Pillow cannot read it: {error}")
        bad += 1
        continue
    if got != expected:
        first = next(i for i in range(min(len(got), len(expected))) if got[i] != expected[i]) if got and expected else 0
        print(f"{gif.name}: {size}: colours differ (lengths {len(got)} and {len(expected)}, first at byte {first})")
        bad += 1
sys.exit(min(bad, 100))
