#!/usr/bin/python3
"""Writes the benchmark pictures into a folder, always the same bytes (those
ImageMagick reduces, for one version of it).

  make_inputs.py OUTDIR

decode_720x350_2c.gif     two-colour dithered picture (Hercules-sized)
decode_640x480_16c.gif    sixteen-colour picture
decode_1mp_256c.gif       256-colour photo-like pictures of 1, 2 and 4
decode_2mp_256c.gif         megapixels, dithered as photographs are
decode_4mp_256c.gif
decode_640x480_256c_interlaced.gif
decode_640x480_16c_dither.gif   a photograph dithered to sixteen colours
decode_1mp_256c_magick.gif      photographs reduced to their palettes by
decode_640x480_64c_magick.gif     ImageMagick (its own dither and writer)
decode_1mp_drawing_256c.gif     flat drawings written with code size 8
decode_640x480_drawing_256c.gif
decode_small_*.gif        small web pictures: an icon, a button, a thumbnail
decode_anim_*.gif         small animations of a few frames, and animations
                          whose frames after the first are small rectangles

The pictures are built from seeded noise blown up into smooth shapes, with
finer detail and grain on top, then reduced to their palettes by Pillow
(or ImageMagick, where their names say so).
Pillow writes every GIF with LZW code size 8; the two- and sixteen-colour
pictures are written here instead, with the code sizes 2 and 4 that their
palettes call for, as GIF encoders of the time wrote them. The animations
of small frames are written here too (Pillow would crop and merge their
frames). Without ImageMagick's convert the pictures it reduces are left
out, and the script says so.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFilter

from gif_lzw import lzw_data, sub_blocks


def noise(size, seed):
    rng = random.Random(seed)
    return Image.frombytes("RGB", size, rng.randbytes(size[0] * size[1] * 3))


def photo_like(width, height, seed):
    """Smooth colour fields, mid-size detail and grain: a stand-in photograph."""
    base = noise((max(2, width // 96), max(2, height // 96)), seed).resize((width, height), Image.BICUBIC)
    detail = noise((max(2, width // 12), max(2, height // 12)), seed + 1).resize((width, height), Image.BICUBIC)
    grain = noise((width, height), seed + 2).filter(ImageFilter.GaussianBlur(0.6))
    picture = Image.blend(base, detail, 0.25)
    picture = Image.blend(picture, grain, 0.08)
    return picture


def drawing(width, height, seed):
    """Shapes over a gradient: a drawn picture with large flat areas."""
    rng = random.Random(seed)
    picture = Image.linear_gradient("L").resize((width, height)).convert("RGB")
    draw = ImageDraw.Draw(picture)
    for _ in range(40):
        x, y = rng.randrange(width), rng.randrange(height)
        r = rng.randrange(10, max(11, width // 5))
        colour = tuple(rng.randrange(256) for _ in range(3))
        if rng.random() < 0.5:
            draw.ellipse((x - r, y - r, x + r, y + r), fill=colour)
        else:
            draw.rectangle((x - r, y - r // 2, x + r, y + r // 2), fill=colour)
    return picture


def with_colours(picture, colours):
    """The paletted picture with exactly `colours` palette entries, so that
    the GIF carries the matching table size and LZW code size."""
    palette = picture.getpalette()[: 3 * colours]
    palette += [0] * (3 * colours - len(palette))
    picture.putpalette(palette)
    return picture


def write_gif(picture, path):
    """A plain GIF87a writer: one image, code size from the palette."""
    width, height = picture.size
    palette = picture.getpalette()
    colours = len(palette) // 3
    bits = max(1, (colours - 1).bit_length())
    size = max(2, bits)
    out = bytearray(b"GIF87a")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    out += bytes([0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0])
    out += bytes(palette[: 3 * (1 << bits)]).ljust(3 * (1 << bits), b"\0")
    out += b"\x2c" + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\0"
    out.append(size)
    out += sub_blocks(lzw_data(picture.tobytes(), size))
    out += b";"
    with open(path, "wb") as f:
        f.write(out)


def write_animation(screen, frames, path):
    """A GIF89a animation at code size 8: the paletted picture `screen`,
    then each (left, top, picture) of `frames` over it, with the palette of
    the screen, 80 ms apart, left in place."""
    width, height = screen.size
    palette = bytes(screen.getpalette()[:768]).ljust(768, b"\0")
    out = bytearray(b"GIF89a")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little") + bytes([0xF7, 0, 0]) + palette
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for left, top, picture in [(0, 0, screen)] + frames:
        w, h = picture.size
        out += b"\x21\xf9\x04\x04" + (8).to_bytes(2, "little") + b"\0\0"  # 80 ms, do not dispose
        out += b"\x2c" + b"".join(v.to_bytes(2, "little") for v in (left, top, w, h)) + b"\0"
        out.append(8)
        out += sub_blocks(lzw_data(picture.tobytes(), 8))
    out += b";"
    with open(path, "wb") as f:
        f.write(out)


def save(picture, path, interlace=False):
    picture.save(path, "GIF", optimize=False, interlace=interlace)


def animation(width, height, frames, colours, seed):
    """A ball moving over a drawing: frames that differ in a small area,
    as the animations of web pages do."""
    background = drawing(width, height, seed)
    images = []
    for i in range(frames):
        frame = background.copy()
        x = (i * width) // frames
        ImageDraw.Draw(frame).ellipse((x, height // 3, x + width // 4, height // 3 + width // 4), fill=(250, 40, 40))
        images.append(frame.quantize(colours, dither=Image.Dither.NONE))
    return images


def spin_frames(screen, count, size):
    """A bar turning in a square at the middle of the screen: flat frames
    of `size` pixels a side, as a web page's spinner."""
    left, top = (screen.size[0] - size) // 2, (screen.size[1] - size) // 2
    frames = []
    for i in range(count):
        square = Image.new("RGB", (size, size), (240, 240, 240))
        draw = ImageDraw.Draw(square)
        draw.pieslice((4, 4, size - 4, size - 4), 15 * i, 15 * i + 60, fill=(30, 90, 200))
        draw.ellipse((size // 3, size // 3, size - size // 3, size - size // 3), fill=(240, 240, 240))
        frames.append((left, top, square.quantize(palette=screen, dither=Image.Dither.NONE)))
    return frames


def sprite_frames(screen, count, size, seed):
    """Photograph-like patches of `size` moving over the screen, as the
    frames of a cropped video."""
    rng = random.Random(seed)
    frames = []
    for i in range(count):
        patch = photo_like(size[0], size[1], seed + i)
        left, top = rng.randrange(screen.size[0] - size[0]), rng.randrange(screen.size[1] - size[1])
        frames.append((left, top, patch.quantize(palette=screen, dither=Image.Dither.NONE)))
    return frames


def small_frame_animations(out):
    screen = with_colours(drawing(300, 200, 40).quantize(256), 256)
    write_animation(screen, spin_frames(screen, 23, 82), os.path.join(out, "decode_anim_300x200_24f_spin.gif"))
    screen = with_colours(photo_like(320, 240, 41).quantize(256), 256)
    write_animation(screen, sprite_frames(screen, 19, (64, 48), 42),
                    os.path.join(out, "decode_anim_320x240_20f_patches.gif"))


def magick_files(out):
    """Photographs reduced by ImageMagick, whose dither and writer differ
    from Pillow's."""
    convert = shutil.which("convert")
    if convert is None:
        print("make_inputs: no ImageMagick convert; its photographs are left out", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as scratch:
        for name, (w, h), colours in (("1mp_256c", (1280, 800), 256), ("640x480_64c", (640, 480), 64)):
            source = os.path.join(scratch, f"{name}.png")
            photo_like(w, h, 50 + w).save(source)
            subprocess.run([convert, source, "-colors", str(colours), os.path.join(out, f"decode_{name}_magick.gif")],
                           check=True)


def drawings_at_code_size_8(out):
    for name, (w, h) in (("1mp", (1280, 800)), ("640x480", (640, 480))):
        save(with_colours(drawing(w, h, 60 + w).quantize(256), 256), os.path.join(out, f"decode_{name}_drawing_256c.gif"))


def small_files(out):
    write_gif(with_colours(drawing(16, 16, 30).quantize(16), 16), os.path.join(out, "decode_small_16x16_16c.gif"))
    save(with_colours(drawing(120, 40, 31).quantize(64), 64), os.path.join(out, "decode_small_120x40_64c.gif"))
    save(with_colours(photo_like(96, 64, 32).quantize(256), 256), os.path.join(out, "decode_small_96x64_256c.gif"))
    frames = animation(64, 48, 8, 32, 33)
    frames[0].save(os.path.join(out, "decode_anim_64x48_8f.gif"), "GIF", save_all=True, append_images=frames[1:],
                   optimize=False, duration=80, loop=0)
    frames = animation(200, 150, 12, 256, 34)
    frames[0].save(os.path.join(out, "decode_anim_200x150_12f.gif"), "GIF", save_all=True,
                   append_images=frames[1:], optimize=False, duration=80, loop=0)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    # Two colours: a grey picture dithered to black and white.
    grey = Image.blend(drawing(720, 350, 1), photo_like(720, 350, 2), 0.5).convert("L")
    two = grey.convert("1").convert("L").point(lambda v: 1 if v else 0).convert("P")
    two.putpalette([0, 0, 0, 255, 255, 255])
    write_gif(two, os.path.join(out, "decode_720x350_2c.gif"))
    write_gif(with_colours(drawing(640, 480, 3).quantize(16), 16), os.path.join(out, "decode_640x480_16c.gif"))
    for name, (w, h) in (("1mp", (1280, 800)), ("2mp", (1920, 1080)), ("4mp", (2560, 1600))):
        save(with_colours(photo_like(w, h, 10 + w).quantize(256), 256), os.path.join(out, f"decode_{name}_256c.gif"))
    save(with_colours(photo_like(640, 480, 20).quantize(256), 256), os.path.join(out, "decode_640x480_256c_interlaced.gif"),
         interlace=True)
    # Sixteen colours dithered over a photograph: strings end often, the
    # hardest case for a small code size.
    dither = photo_like(640, 480, 21).quantize(16, dither=Image.Dither.FLOYDSTEINBERG)
    write_gif(with_colours(dither, 16), os.path.join(out, "decode_640x480_16c_dither.gif"))
    small_files(out)
    small_frame_animations(out)
    magick_files(out)
    drawings_at_code_size_8(out)


if __name__ == "__main__":
    main()
