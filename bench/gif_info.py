"""What the benchmarks take from a GIF file's own records: the screen's
size and, for every image, its rectangle, interlace flag, colour map (the
local one, else the global one) and transparent index; and the order of an
interlaced image's rows in the stream."""
from collections import namedtuple

Screen = namedtuple("Screen", "width height frames")
Frame = namedtuple("Frame", "left top width height interlaced bits palette transparent")


def skip_sub_blocks(data, at):
    while data[at]:
        at += data[at] + 1
    return at + 1


def colour_map(data, at, flags):
    """The map that the flags announce at `at` (bits, bytes), or (None, b"")."""
    if not flags & 0x80:
        return None, b""
    bits = (flags & 7) + 1
    return bits, data[at : at + (3 << bits)]


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    word = lambda at: int.from_bytes(data[at : at + 2], "little")
    screen_bits, screen_map = colour_map(data, 13, data[10])
    at = 13 + len(screen_map)
    frames, transparent = [], None
    while at < len(data) and data[at] != 0x3B:
        if data[at] == 0x21:  # an extension: introducer, label, sub-blocks
            if data[at + 1] == 0xF9 and data[at + 2] >= 4:  # graphic control: the transparent index
                transparent = data[at + 6] if data[at + 3] & 1 else None
            at = skip_sub_blocks(data, at + 2)
            continue
        if data[at] != 0x2C:
            raise ValueError(f"{path}: unknown record at {at}")
        flags = data[at + 9]
        bits, local_map = colour_map(data, at + 10, flags)
        frames.append(Frame(word(at + 1), word(at + 3), word(at + 5), word(at + 7), bool(flags & 0x40),
                            bits or screen_bits, bytes(local_map or screen_map), transparent))
        transparent = None  # a graphic control block speaks for the next image only
        at = skip_sub_blocks(data, at + 10 + len(local_map) + 1)
    return Screen(word(6), word(8), frames)


def stream_order(pixels, width, height):
    """The rows of a picture (top to bottom) in the order of the four
    passes of an interlaced image."""
    rows = []
    for first, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        rows += [pixels[y * width : (y + 1) * width] for y in range(first, height, step)]
    return b"".join(rows)
