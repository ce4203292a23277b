// The decoder's private state behind GifFileInfo::Private. Internal to the
// library and its tests.
#pragma once

#include "lzw_decode.h"

#include <pixkit/gif.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pixkit::decode {

// Bit 0 of StateFlags, shared with the encoder's state: the stream was
// opened for writing. A decoder stream never sets it.
inline constexpr uint16_t kOpenedForWrite = 1;

inline constexpr std::size_t kStreamBufferSize = 16384;

// The first fields of the state, which come before the LZW decoder's.
struct DecoderHead {
    uint16_t StateFlags = 0; // kOpenedForWrite; always 0 here
    int16_t Handle = -1;     // the file handle Stream reads from
};

struct GifDecoderState : DecoderHead, LzwDecoder {
    uint32_t PixelsLeft = 0; // pixels of the image not yet requested
    std::FILE *Stream = nullptr;
    // The image's sub-blocks have all been read (the zero-length one has
    // been met, or no image has begun): nothing more is read as image data.
    bool DataEnded = true;
    // The current image has no pixels and nothing of its data has been
    // read: the next record request skips them first.
    bool EmptyImageUnread = false;
    // The 16384-byte buffer of Stream; it lives as long as the state.
    char StreamBuffer[kStreamBufferSize];

    // Provided, so that a new state is not zero-filled first.
    GifDecoderState() noexcept {}
};

} // namespace pixkit::decode
