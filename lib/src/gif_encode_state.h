// The encoder's private state behind GifFileInfo::Private, and the
// constants of its LZW coder. Internal to the library and its tests.
#pragma once

#include <pixkit/gif.h>

#include "alloc.h"
#include "gif_hash.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

// Bits of StateFlags. Bit 0 means the same in the decoder's state (where it
// is always 0), which is how each side recognises the other's records.
enum : uint16_t {
    ENC_STATE_WRITING = 1,     // opened for writing
    ENC_STATE_SCREEN_SET = 2,  // the screen descriptor has been written
    ENC_STATE_IMAGE_SET = 4,   // an image descriptor has been written
};

enum : int16_t {
    CODE_FLUSH = 4096,     // pseudo-code: write out every pending bit and byte
    CODE_NONE = 4097,      // CurrentCode at the start of an image
    CODE_TABLE_FULL = 4095 // NextCode at which a clear code replaces a new string
};

// PixelMasks[n] = 2^n - 1, indexed by MinCodeSize (2..8 in use).
inline constexpr std::array<unsigned char, 9> PixelMasks{0x00, 0x01, 0x03, 0x07, 0x0F,
                                                         0x1F, 0x3F, 0x7F, 0xFF};

// The stream's buffer: GIF output is written through a fully buffered stream
// of this size.
inline constexpr std::size_t kStreamBufferSize = 16384;

struct GifStreamCloser {
    void operator()(std::FILE *stream) const noexcept { std::fclose(stream); }
};

struct GifColorMapRelease {
    void operator()(GifColorEntry *map) const noexcept { pixkit::detail::Release(map); }
};
// An encoder-owned copy of a colour map; GifFileInfo's map fields point at it.
using GifColorMapCopy = std::unique_ptr<GifColorEntry[], GifColorMapRelease>;

struct GifEncoderState {
    // The stream goes first: it flushes into StreamBuffer when it closes.
    ~GifEncoderState() { Stream.reset(); }

    uint16_t StateFlags = 0;     // ENC_STATE_* bits; none is ever cleared
    int16_t Handle = -1;         // the file handle the stream writes to
    int16_t MinCodeSize = 0;     // LZW minimum code size of the current image
    int16_t ClearCodeValue = 0;  // 2^MinCodeSize
    int16_t EndCodeValue = 0;    // ClearCodeValue + 1
    int16_t NextCode = 0;        // code of the next new string
    int16_t CodeWidth = 0;       // width in bits of the next code written
    int16_t WidthLimit = 0;      // 2^CodeWidth
    int16_t CurrentCode = 0;     // code of the string matched so far, or CODE_NONE
    int16_t BitCount = 0;        // valid bits in BitBuffer
    uint32_t BitBuffer = 0;      // code bits not yet stored, oldest lowest
    // Pixels of the current image not yet given: width * height at its
    // descriptor (up to 65535 * 65535, hence 64 bits), lowered by each pixel
    // call. Negative once a call offered more pixels than were left: the call
    // was refused and the next image descriptor fails (ENC_ERR_IMAGE_ACTIVE).
    int64_t PixelsLeft = 0;
    std::unique_ptr<std::FILE, GifStreamCloser> Stream; // attached to Handle
    // Byte 0: number of data bytes collected (0..255); bytes 1..255: the data
    // of the sub-block being filled.
    unsigned char BlockBuffer[256] = {};
    pixkit::detail::Owned<GifHashTable> CodeTable; // strings of the current image
    // The pixel loop's cache in front of CodeTable: for each code, a string
    // that extends it by one pixel, as last looked up or entered (the pixel
    // in bits 31..16, the string's code in bits 15..0; all ones for none).
    // Every string in it is also in CodeTable. Used only by the loop form
    // for pictures whose strings mostly go on.
    uint32_t LastChild[4096];
    bool LastChildStale = true; // a new generation of codes began since it was filled
    uint8_t PixelLoop = 0;      // the form of the pixel loop the next call uses (gif_encode.cpp)

    // Owners of the map copies that GifFileInfo's ScreenColorMap and
    // ImageColorMap point at.
    GifColorMapCopy ScreenMapCopy;
    GifColorMapCopy ImageMapCopy;
    // The stream's 16384-byte buffer (the C library ignores a requested size
    // unless it is given the buffer).
    unsigned char StreamBuffer[kStreamBufferSize];
};
