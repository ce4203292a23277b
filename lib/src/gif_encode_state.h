// The encoder's private state behind GifFileInfo::Private, and the pixel
// masks. Internal to the library and its tests.
#pragma once

#include <pixkit/gif.h>

#include "alloc.h"
#include "gif_common.h"
#include "lzw_encode.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace pixkit::encode {

// The encoder's bits of StateFlags, beside kOpenedForWrite (gif_common.h),
// which every writer's state has.
inline constexpr uint16_t kScreenWritten = 2; // the screen descriptor has been written
inline constexpr uint16_t kImageWritten = 4;  // an image descriptor has been written

// PixelMasks[n] = 2^n - 1, indexed by MinCodeSize (2..8 in use).
inline constexpr std::array<unsigned char, 9> PixelMasks{0x00, 0x01, 0x03, 0x07, 0x0F,
                                                         0x1F, 0x3F, 0x7F, 0xFF};

struct GifStreamCloser {
    void operator()(std::FILE *stream) const noexcept { std::fclose(stream); }
};

struct GifColorMapRelease {
    void operator()(GifColorEntry *map) const noexcept { detail::Release(map); }
};
// An encoder-owned copy of a colour map; GifFileInfo's map fields point at it.
using GifColorMapCopy = std::unique_ptr<GifColorEntry[], GifColorMapRelease>;

struct GifEncoderState : StateHead {
    // Nothing is zeroed at allocation: the fields have their initial values
    // below, the tables and buffers are set up where they are first used.
    GifEncoderState() noexcept {}
    // The stream goes first: it flushes into StreamBuffer when it closes.
    ~GifEncoderState() { Stream.reset(); }

    // StateFlags: kOpenedForWrite, kScreenWritten, kImageWritten; none is
    // ever cleared. Handle: the file handle the stream writes to.
    // The LZW code stream of the current image (MinCodeSize, NextCode,
    // CodeWidth, CurrentCode, BitBuffer, BlockBuffer, CodeTable, ...).
    LzwEncoder Lzw;
    // Pixels of the current image not yet given: width * height at its
    // descriptor (up to 65535 * 65535, hence 64 bits), lowered by each pixel
    // call. Negative once a call offered more pixels than were left: the call
    // was refused and the next image descriptor fails (ENC_ERR_IMAGE_ACTIVE).
    int64_t PixelsLeft = 0;
    std::unique_ptr<std::FILE, GifStreamCloser> Stream; // attached to Handle

    // Owners of the map copies that GifFileInfo's ScreenColorMap and
    // ImageColorMap point at.
    GifColorMapCopy ScreenMapCopy;
    GifColorMapCopy ImageMapCopy;
    // The stream's buffer (the C library ignores a requested size
    // unless it is given the buffer).
    unsigned char StreamBuffer[kStreamBufferSize];
};

} // namespace pixkit::encode
