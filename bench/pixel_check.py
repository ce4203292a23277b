"""The check that every decoder of the bench gives the pixels pixkit gives,
in every frame.

Decoders of colour indices (Wuffs) must give the same bytes. Decoders that
compose each frame onto the screen (stb_image as RGBA, Pillow as P, L, RGB
or RGBA) must show, within each frame's rectangle, the colour of pixkit's
index at every pixel the frame does not leave transparent; what shows
through a transparent pixel is the composition's business, not the
decoder's.
"""

from PIL import Image, ImageSequence

# The channels of each of Pillow's modes that a GIF frame comes in.
CHANNELS = {"L": 1, "RGB": 3, "RGBA": 4}


def split(pixels, frames):
    """pixkit's indices of all frames, one bytes object per frame."""
    at, each = 0, []
    for frame in frames:
        size = frame.width * frame.height
        each.append(pixels[at : at + size])
        at += size
    return each


def rectangle(screen, width, channels, frame):
    """The frame's rectangle cut out of a composed screen."""
    row = width * channels
    return b"".join(screen[(frame.top + y) * row + frame.left * channels :][: frame.width * channels]
                    for y in range(frame.height))


def masked(data, mask):
    return int.from_bytes(data, "little") & mask


def shows(rgba, channels, indices, frame):
    """Whether the rectangle's pixels (`channels` bytes each) show the
    frame's indices through its map, wherever the frame is opaque."""
    palette = frame.palette.ljust(768, b"\0")
    mask = None
    if frame.transparent is not None:
        opaque = bytes(0 if i == frame.transparent else 0xFF for i in range(256))
        mask = int.from_bytes(indices.translate(opaque), "little")
    colours = [palette[c::3] for c in range(3)][: min(channels, 3)]
    if channels == 4:
        colours.append(bytes([0xFF]) * 256)
    for channel, table in enumerate(colours):
        got, expected = rgba[channel::channels], indices.translate(table)
        if (got != expected) if mask is None else masked(got, mask) != masked(expected, mask):
            return False
    return True


def stb_differences(screens, info, frames):
    """Frame numbers where stb_image's RGBA screens differ from pixkit."""
    size = info.width * info.height * 4
    return [n for n, (frame, indices) in enumerate(zip(info.frames, frames))
            if not shows(rectangle(screens[n * size : (n + 1) * size], info.width, 4, frame), 4, indices, frame)]


def pillow_differences(path, info, frames):
    """Frame numbers where Pillow's frames differ from pixkit."""
    different = []
    with Image.open(path) as image:
        for n, picture in enumerate(ImageSequence.Iterator(image)):
            frame, indices = info.frames[n], frames[n]
            if picture.mode == "P":  # the first frame keeps its indices
                same = rectangle(picture.tobytes(), info.width, 1, frame) == indices
            else:
                channels = CHANNELS[picture.mode]
                same = shows(rectangle(picture.tobytes(), info.width, channels, frame), channels, indices, frame)
            if not same:
                different.append(n)
    if n + 1 != len(frames):
        different.append(f"{n + 1} frames, not {len(frames)}")
    return different
