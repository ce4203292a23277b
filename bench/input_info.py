#!/usr/bin/python3
"""Prints one JSON object about the benchmark files: file stem -> number
of images (frames) in the file, as Pillow counts them, and the kind of
picture, by which report.py groups its ratios.

  input_info.py FOLDER [PREFIX]

The kinds: animation (more than one frame), tiny (icons, buttons,
thumbnails: under 10,000 pixels), and otherwise photograph, flat drawing
or few-colour dither, by the file's name.
"""
import json
import os
import sys

from PIL import Image

TINY_PIXELS = 10_000
# The stems' marks of each kind, for the single images that are not tiny.
DRAWINGS = ("drawing", "_16c.", "hibiscus_primitive")
DITHERS = ("_2c.", "_16c_dither")


def kind(stem, image, frames):
    if frames > 1:
        return "animation"
    if image.size[0] * image.size[1] < TINY_PIXELS:
        return "tiny"
    marked = stem + "."
    if any(mark in marked for mark in DRAWINGS):
        return "drawing"
    if any(mark in marked for mark in DITHERS):
        return "dither"
    return "photograph"


def main():
    folder = sys.argv[1]
    prefix = sys.argv[2] if len(sys.argv) > 2 else "decode_"
    info = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(prefix) and name.endswith(".gif"):
            with Image.open(os.path.join(folder, name)) as image:
                frames = getattr(image, "n_frames", 1)
                info[name[:-4]] = {"images": frames, "kind": kind(name[:-4], image, frames)}
    json.dump(info, sys.stdout)
    print()


if __name__ == "__main__":
    main()
