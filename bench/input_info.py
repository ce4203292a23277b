#!/usr/bin/python3
"""Prints one JSON object about the benchmark files: file stem -> number of
images (frames) in the file, as Pillow counts them.

  input_info.py FOLDER [PREFIX]
"""
import json
import os
import sys

from PIL import Image


def main():
    folder = sys.argv[1]
    prefix = sys.argv[2] if len(sys.argv) > 2 else "decode_"
    info = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(prefix) and name.endswith(".gif"):
            with Image.open(os.path.join(folder, name)) as image:
                info[name[:-4]] = getattr(image, "n_frames", 1)
    json.dump(info, sys.stdout)
    print()


if __name__ == "__main__":
    main()
