"""What the encoding benchmark takes from a GIF file: its first image's
size, interlace flag and colour map (the local one, else the global one),
read from the file's own records; and the order of an interlaced image's
rows in the stream."""
from collections import namedtuple

FirstImage = namedtuple("FirstImage", "width height interlaced bits palette")


def skip_sub_blocks(data, at):
    while data[at]:
        at += data[at] + 1
    return at + 1


def first_image(path):
    with open(path, "rb") as f:
        data = f.read()
    flags = data[10]
    at = 13
    palette = None
    if flags & 0x80:
        bits = (flags & 7) + 1
        palette, at = data[at : at + (3 << bits)], at + (3 << bits)
    while data[at] == 0x21:  # extensions: introducer, label, sub-blocks
        at = skip_sub_blocks(data, at + 2)
    if data[at] != 0x2C:
        raise ValueError(f"{path}: no image")
    width = int.from_bytes(data[at + 5 : at + 7], "little")
    height = int.from_bytes(data[at + 7 : at + 9], "little")
    flags = data[at + 9]
    if flags & 0x80:
        bits = (flags & 7) + 1
        palette = data[at + 10 : at + 10 + (3 << bits)]
    if palette is None:
        raise ValueError(f"{path}: no colour map")
    return FirstImage(width, height, bool(flags & 0x40), bits, bytes(palette))


def stream_order(pixels, width, height):
    """The rows of a picture (top to bottom) in the order of the four
    passes of an interlaced image."""
    rows = []
    for first, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        rows += [pixels[y * width : (y + 1) * width] for y in range(first, height, step)]
    return b"".join(rows)
