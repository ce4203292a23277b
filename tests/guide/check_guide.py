#!/usr/bin/env python3
"""check_guide.py GIF2PPM GREYS PICTURES: runs the two examples of
docs/api.md and checks what they make against Pillow's reading of the same
files.

gif2ppm: the PPM of each test picture is the picture as Pillow decodes it
(for the pictures of one image the whole screen; for the picture of six
images the fifth, the last that brings a local map: the map gif2ppm applies
to the whole screen), and the comments go to standard error. A file that cannot be
opened fails with the library's message.

greys: the file it writes is a GIF89a of 256 x 64 pixels in 16 greys with
its comment, and gif2ppm reads it back as Pillow does.
"""
import os
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("guide: Pillow is missing, skipped")
    sys.exit(77)

gif2ppm, greys, pictures = sys.argv[1:4]
failures = []


def run(command):
    return subprocess.run(command, capture_output=True, timeout=120)


def read_ppm(data):
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not a P6 PPM of 8-bit samples: %r" % data[:20])
    return int(fields[1]), int(fields[2]), fields[4]


def check_decode(path, frame=None):
    """Compares the whole screen, or the box of one image as Pillow shows
    it at that image."""
    name = os.path.basename(path)
    result = run([gif2ppm, path])
    if result.returncode != 0:
        failures.append("%s: gif2ppm ended with %d: %s" % (name, result.returncode, result.stderr))
        return
    width, height, pixels = read_ppm(result.stdout)
    with Image.open(path) as peer:
        if (width, height) != peer.size:
            failures.append("%s: %dx%d, Pillow %dx%d" % (name, width, height, *peer.size))
            return
        comment = peer.info.get("comment")
        box = (0, 0, width, height)
        if frame is not None:
            peer.seek(frame)
            box = peer.dispose_extent
        expected = peer.convert("RGB").crop(box).tobytes()
    got = Image.frombytes("RGB", (width, height), pixels).crop(box).tobytes()
    if got != expected:
        wrong = sum(1 for i in range(0, len(got), 3) if got[i:i + 3] != expected[i:i + 3])
        failures.append("%s: %d of %d pixels in %s differ from Pillow's" % (name, wrong, len(got) // 3, box))
    if comment and comment.decode("latin-1") not in result.stderr.decode("latin-1"):
        failures.append("%s: the comment %r is not on standard error: %r" % (name, comment, result.stderr))


for picture, frame in [
        ("photo-320x200", None),        # one image, the global map
        ("interlaced-640x480", None),   # rows in the four passes
        ("sixteen-640x480", None),      # a 16-colour map
        ("extensions-320x200", None),   # extensions between the records
        ("multi-image-400x300", 4),     # five images with local maps, then one without
]:
    check_decode(os.path.join(pictures, picture + ".gif"), frame)

with tempfile.TemporaryDirectory() as scratch:
    missing = run([gif2ppm, os.path.join(scratch, "missing.gif")])
    if missing.returncode != 1 or b"PIXKIT error: " not in missing.stderr:
        failures.append("gif2ppm of a missing file: status %d, %r" % (missing.returncode, missing.stderr))

    written = os.path.join(scratch, "greys.gif")
    result = run([greys, written])
    if result.returncode != 0:
        failures.append("greys ended with %d: %r" % (result.returncode, result.stderr))
    else:
        with open(written, "rb") as f:
            signature = f.read(6)
        if signature != b"GIF89a":
            failures.append("greys wrote the signature %r" % signature)
        with Image.open(written) as peer:
            if peer.size != (256, 64) or peer.info.get("comment") != b"sixteen greys, left to right":
                failures.append("greys: Pillow reads %s with the comment %r" % (peer.size, peer.info.get("comment")))
            else:
                rgb = peer.convert("RGB")
                wrong = [(x, y) for y in range(64) for x in range(256)
                         if rgb.getpixel((x, y)) != ((x // 16) * 17,) * 3]
                if wrong:
                    failures.append("greys: %d pixels are not their grey, the first at %s" % (len(wrong), wrong[0]))
        check_decode(written)

for failure in failures:
    print("guide: " + failure)
if failures:
    sys.exit(1)
print("guide: both examples built from docs/api.md and checked against Pillow")
