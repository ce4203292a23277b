// The decoder's private state behind GifFileInfo::Private. Internal to the
// library and its tests.
#pragma once

#include "gif_common.h"
#include "lzw_decode.h"

#include <pixkit/gif.h>

#include <cstdint>
#include <cstdio>

namespace pixkit::decode {

// The head's StateFlags is always 0 here: kOpenedForWrite is the encoder's.
struct GifDecoderState : StateHead, LzwDecoder {
    uint32_t PixelsLeft = 0; // pixels of the image not yet requested
    std::FILE *Stream = nullptr;
    // The image's sub-blocks have all been read (the zero-length one has
    // been met, or no image has begun): nothing more is read as image data.
    bool DataEnded = true;
    // The current image has no pixels and nothing of its data has been
    // read: the next record request skips them first.
    bool EmptyImageUnread = false;
    // The kStreamBufferSize-byte buffer of Stream; it lives as long as the
    // state.
    char StreamBuffer[kStreamBufferSize];

    // Provided, so that a new state is not zero-filled first.
    GifDecoderState() noexcept {}
};

} // namespace pixkit::decode
