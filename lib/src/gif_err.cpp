// The library's error store and its message table.
#include <pixkit/gif.h>

#include "message_table.h"

#include <array>
#include <cstdio>
#include <string_view>

// Keeps the last failure code in one process-wide variable and turns codes into English text.
// Encoder calls store a code here when they fail, and GifLastError hands it over and clears it,
// while PrintGifError only looks it up and prints it. A later success need not reset it:
// EGifPutLine, for one, returns 1 and leaves an older code standing, so check the call's result
// first.
int16_t _GifError = 0;

namespace {

using pixkit::Message;

// Texts shared by an encoder code and the decoder code for the same failure
// are kept once.
constexpr const char kOpenFailed[] = "Failed to open given file";
constexpr const char kNoColorMap[] = "Neither Global Nor Local color map";
constexpr const char kTooManyPixels[] = "#Pixels bigger than Width * Height";
constexpr const char kNoMemory[] = "Fail to allocate required memory";
constexpr const char kCloseFailed[] = "Failed to close given file";

// The texts carry no final full stop, since PrintGifError adds it.
constexpr std::array kMessages{
    Message{ENC_ERR_OPEN, kOpenFailed},
    Message{ENC_ERR_WRITE, "Failed to Write to given file"},
    Message{ENC_ERR_SCREEN_SET, "Screen Descriptor already been set"},
    Message{ENC_ERR_IMAGE_ACTIVE, "Image Descriptor is still active"},
    Message{ENC_ERR_NO_COLORMAP, kNoColorMap},
    Message{ENC_ERR_TOO_MANY_PIXELS, kTooManyPixels},
    Message{ENC_ERR_NO_MEMORY, kNoMemory},
    Message{ENC_ERR_DISK_FULL, "Write failed (disk full?)"},
    Message{ENC_ERR_CLOSE, kCloseFailed},
    Message{ENC_ERR_NOT_FOR_WRITE, "Given file was not opened for write"},
    Message{DEC_ERR_OPEN, kOpenFailed},
    Message{DEC_ERR_READ, "Failed to Read from given file"},
    Message{DEC_ERR_NOT_GIF, "Given file is NOT GIF file"},
    Message{DEC_ERR_NO_SCREEN, "No Screen Descriptor detected"},
    Message{DEC_ERR_NO_IMAGE, "No Image Descriptor detected"},
    Message{DEC_ERR_NO_COLORMAP, kNoColorMap},
    Message{DEC_ERR_BAD_RECORD, "Wrong record type detected"},
    Message{DEC_ERR_TOO_MANY_PIXELS, kTooManyPixels},
    Message{DEC_ERR_NO_MEMORY, kNoMemory},
    Message{DEC_ERR_CLOSE, kCloseFailed},
    Message{DEC_ERR_NOT_FOR_READ, "Given file was not opened for read"},
    Message{DEC_ERR_DEFECTIVE_IMAGE, "Image is defective, decoding aborted"},
    Message{DEC_ERR_EARLY_EOF, "Image EOF detected, before image complete"},
};
// The array's size is deduced from its initialisers, so adding or dropping an entry stops the
// build until this count is changed too.
static_assert(kMessages.size() == 23, "ten encoder codes and thirteen decoder codes");

const char *MessageFor(int16_t code) { return pixkit::FindMessage(kMessages, code); }

} // namespace

extern "C" int16_t GifLastError(void) {
    // Copied before the reset, so a second call in a row returns 0.
    const int16_t code = _GifError;
    _GifError = 0;
    return code;
}

extern "C" void PrintGifError(void) {
    // The code stays stored; printing after GifLastError would find only 0.
    if (const char *text = MessageFor(_GifError))
        std::fprintf(stderr, "\nPIXKIT error: %s.\n", text);
    else
        std::fprintf(stderr, "\nPIXKIT undefined error %d.\n", _GifError);
}
