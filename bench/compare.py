#!/usr/bin/python3
"""Times pixkit and its peers side by side in one process and writes the
samples as JSON for report.py.

  compare.py decode|encode MODULE FOLDER OUT_JSON

MODULE is the bench_codecs module (bench/codecs.h): pixkit, stb_image and,
where it was built in, Wuffs, each one C entry; Pillow runs here, in the
same process. FOLDER holds the inputs decode_*.gif; they are copied to a
fresh folder on tmpfs first, and every decoder reads the same copy (open,
read, decode every frame, close). Encoders write one file's first image,
the same colour indices for both, into memory; what each wrote must read
back (with Pillow) to those indices.

PIXKIT_BENCH_FILES, a regular expression, keeps only the inputs whose
names it finds (decode_anim_, say); all by default.

Every implementation is timed in batches of about PIXKIT_BENCH_BATCH
seconds (default 0.01); within a round, each file gets PIXKIT_BENCH_BATCHES
batches of each implementation in turn (default 3), the order turning from
round to round; PIXKIT_BENCH_ROUNDS rounds (default 5). A sample is one
batch's seconds per file; samples with the same index were taken next to
each other, so report.py can divide them pairwise.

Before timing, each file is decoded once by every decoder and the pixels
of every frame compared with pixkit's (pixel_check.py); any difference is
listed in the output (and on stderr). The process should run
pinned to one core with glibc's malloc tuned alike for every decoder
(bench/run.sh sets both).
"""
import ctypes
import io
import json
import os
import re
import shutil
import sys
import tempfile
import time

from PIL import Image, ImageSequence

import gif_info
import pixel_check

BATCH = float(os.environ.get("PIXKIT_BENCH_BATCH", "0.01"))
BATCHES = int(os.environ.get("PIXKIT_BENCH_BATCHES", "3"))
ROUNDS = int(os.environ.get("PIXKIT_BENCH_ROUNDS", "5"))
FILES = re.compile(os.environ.get("PIXKIT_BENCH_FILES", ""))


def load_module(path):
    module = ctypes.CDLL(path)
    module.bench_stb_failure.restype = ctypes.c_char_p
    module.bench_decoder.restype = ctypes.c_void_p
    module.bench_decoder.argtypes = [ctypes.c_char_p]
    module.bench_time_decode.restype = ctypes.c_double
    module.bench_time_decode.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_long]
    for name in ("pixkit", "wuffs", "stb"):
        entry = getattr(module, f"bench_decode_{name}", None)
        if entry is not None:
            entry.restype = ctypes.c_long
            entry.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_long]
    picture = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    module.bench_encode_pixkit.restype = ctypes.c_long
    module.bench_encode_pixkit.argtypes = picture + [ctypes.c_char_p, ctypes.c_long]
    module.bench_time_encode.restype = ctypes.c_double
    module.bench_time_encode.argtypes = picture + [ctypes.c_long]
    return module


def copy_to_tmpfs(folder):
    """The inputs (links followed) in a new folder on tmpfs: stem -> path."""
    target = tempfile.mkdtemp(prefix="pixkit-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    files = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith("decode_") and name.endswith(".gif") and FILES.search(name):
            files[name[:-4]] = shutil.copyfile(os.path.join(folder, name), os.path.join(target, name))
    return target, files


def frames_of(module, decoder, path, size):
    """The `size` bytes of every frame as the decoder gives them."""
    out = ctypes.create_string_buffer(size)
    return out.raw if getattr(module, f"bench_decode_{decoder}")(path.encode(), out, size) >= 0 else None


def pillow_decode(path):
    with Image.open(path) as image:
        for frame in ImageSequence.Iterator(image):
            frame.load()


def pillow_encode(picture, interlaced):
    out = io.BytesIO()
    picture.save(out, "GIF", optimize=False, interlace=interlaced)
    return out.getvalue()


def pixkit_encode(module, arguments):
    out = ctypes.create_string_buffer(2 * len(arguments[0]) + 4096)  # more than LZW ever writes
    size = module.bench_encode_pixkit(*arguments, out, len(out))
    return out.raw[:size] if size >= 0 else None


def read_back_differences(written, path, indices):
    """Whether Pillow reads the GIF `written` (kept at `path`) back to the
    indices it was made of."""
    if written is None:
        return ["the encoder failed"]
    with open(path, "wb") as f:
        f.write(written)
    return pixel_check.pillow_differences(path, gif_info.read(path), [indices])


def python_timer(work):
    """A timer of `work` in this process, as the C entries time theirs."""

    def timer(repeats):
        start = time.perf_counter()
        for _ in range(repeats):
            work()
        return time.perf_counter() - start

    return timer


def measure(timers):
    """Samples of seconds per run: implementation -> list, the same index
    for batches taken next to each other. An implementation that fails on
    the file has none."""
    # The batch sizes, from one untimed run (which also warms the caches).
    repeats = {}
    for name, timer in timers.items():
        once = timer(1)
        if once < 0:
            continue
        repeats[name] = max(1, round(BATCH / max(once, 1e-7)))
        repeats[name] = max(1, round(BATCH / (timer(repeats[name]) / repeats[name])))
    samples = {name: [] for name in repeats}
    order = list(repeats)
    for round_ in range(ROUNDS):
        turned = order[round_ % len(order) :] + order[: round_ % len(order)]
        for _ in range(BATCHES):
            for name in turned:
                samples[name].append(timers[name](repeats[name]) / repeats[name])
    return samples


def decoders(module):
    names = ["pixkit"]
    if module.bench_decoder(b"wuffs"):
        names.append("wuffs")
    else:
        print("bench: no Wuffs (it is built from ../shared/peers/wuffs, absent here); going on without it",
              file=sys.stderr)
    return names + ["stb"]


def differences(module, names, path, pixels):
    """How each decoder's pixels differ from pixkit's, one text each."""
    reference = frames_of(module, "pixkit", path, pixels)
    info = gif_info.read(path)
    frames = pixel_check.split(reference, info.frames)
    found = []
    if "wuffs" in names and frames_of(module, "wuffs", path, pixels) != reference:
        found.append("Wuffs' indices differ from pixkit's")
    screens = frames_of(module, "stb", path, info.width * info.height * 4 * len(info.frames))
    for name, frame_numbers in (("stb", screens and pixel_check.stb_differences(screens, info, frames)),
                                ("Pillow", pixel_check.pillow_differences(path, info, frames))):
        if frame_numbers:
            found.append(f"{name}'s pixels differ from pixkit's in frames {frame_numbers}")
    return found


def decode_suite(module, files):
    names = decoders(module)
    result = {"implementations": names + ["Pillow"], "pixels": {}, "samples": {}, "differences": [], "failures": []}
    for stem, path in files.items():
        pixels = module.bench_decode_pixkit(path.encode(), None, 0)
        if pixels < 0:
            raise RuntimeError(f"pixkit cannot decode {stem}")
        result["pixels"][stem] = pixels
        for difference in differences(module, names, path, pixels):
            result["differences"].append(f"{stem}: {difference}")
            print(f"bench: {stem}: {difference}", file=sys.stderr)
        timers = {name: (lambda n, name=name: module.bench_time_decode(name.encode(), path.encode(), n))
                  for name in names}
        timers["Pillow"] = python_timer(lambda: pillow_decode(path))
        result["samples"][stem] = measure(timers)
        if "stb" not in result["samples"][stem]:
            result["failures"].append(f"{stem}: stb_image refuses it ({module.bench_stb_failure().decode()})")
    return result


def encode_suite(module, files):
    result = {"implementations": ["pixkit", "Pillow"], "pixels": {}, "samples": {}, "sizes": {},
              "first_image_only": True, "differences": []}
    for stem, path in files.items():
        image = gif_info.read(path).frames[0]
        size = image.width * image.height
        indices = frames_of(module, "pixkit", path, size)
        stream = gif_info.stream_order(indices, image.width, image.height) if image.interlaced else indices
        picture = Image.frombytes("P", (image.width, image.height), indices)
        picture.putpalette(image.palette)
        arguments = (stream, image.width, image.height, image.bits, image.palette, int(image.interlaced))
        result["pixels"][stem] = size
        written = {"pixkit": pixkit_encode(module, arguments), "Pillow": pillow_encode(picture, image.interlaced)}
        result["sizes"][stem] = {name: len(gif or b"") for name, gif in written.items()}
        for name, gif in written.items():
            if read_back_differences(gif, f"{path}.{name}.gif", indices):
                result["differences"].append(f"{stem}: {name}'s GIF does not read back to its pixels")
                print(f"bench: {stem}: {name}'s GIF does not read back to its pixels", file=sys.stderr)
        timers = {"pixkit": lambda n: module.bench_time_encode(*arguments, n),
                  "Pillow": python_timer(lambda: pillow_encode(picture, image.interlaced))}
        result["samples"][stem] = measure(timers)
    return result


def main():
    suite, module_path, folder, out_path = sys.argv[1:5]
    module = load_module(module_path)
    tmpfs, files = copy_to_tmpfs(folder)
    try:
        result = (decode_suite if suite == "decode" else encode_suite)(module, files)
    finally:
        shutil.rmtree(tmpfs)
    result["rounds"], result["batches"], result["batch_seconds"] = ROUNDS, BATCHES, BATCH
    result["cpus"] = sorted(os.sched_getaffinity(0))
    result["malloc"] = os.environ.get("GLIBC_TUNABLES", "glibc's defaults")
    with open(out_path, "w") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main()
