// The GIF encoder: record-level writing (signature, descriptors, colour
// maps, extensions, raw code blocks, trailer) and the pixel calls, whose
// LZW code stream lzw_encode.cpp makes.
//
// The entry points (EGif...) check their record, do the work and store the
// failure code in _GifError.
#include <pixkit/gif.h>

#include "alloc.h"
#include "gif_common.h"
#include "gif_encode_state.h"
#include "gif_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace pixkit::encode {
namespace {

using detail::Owned;
using detail::TryAllocate;
using detail::TryNew;

using namespace pixkit::format;

constexpr int32_t kMaxDimension = 0xFFFF; // 16-bit fields of the stream

// The signature written whole by every open: "GIF" and the version that
// EGifSetGifVersion set last. Process-wide.
char g_signature[7] = "GIF87a";

// The encoder state of a record opened for writing, else nullptr with
// ENC_ERR_NOT_FOR_WRITE stored.
GifEncoderState *WriterOf(GifFileInfo *gif) {
    if (!(StateFlagsOf(gif) & kOpenedForWrite)) {
        _GifError = ENC_ERR_NOT_FOR_WRITE;
        return nullptr;
    }
    return static_cast<GifEncoderState *>(gif->Private);
}

int16_t Fail(int16_t code) {
    _GifError = code;
    return 0;
}

bool Write(GifEncoderState &state, const void *bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, state.Stream.get()) == count;
}

bool WriteByte(GifEncoderState &state, unsigned char byte) { return Write(state, &byte, 1); }

// Writes a 16-bit number, low byte first; the result is not examined.
void EGifWriteWord(GifEncoderState &state, int32_t word) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xFF),
                                    static_cast<unsigned char>((word >> 8) & 0xFF)};
    Write(state, bytes, sizeof bytes);
}

bool ValidDimension(int32_t value) { return value >= 0 && value <= kMaxDimension; }
bool ValidBits(int16_t bits) { return bits >= 1 && bits <= kMaxCodeSize; }

// A copy of a caller's map of 2^bits entries, or nullptr when the
// allocation fails.
GifColorMapCopy CopyColorMap(const GifColorEntry *map, int16_t bits) {
    const std::size_t bytes = sizeof(GifColorEntry) << bits;
    GifColorMapCopy copy(static_cast<GifColorEntry *>(TryAllocate(bytes)));
    if (copy) std::memcpy(copy.get(), map, bytes);
    return copy;
}

// The checks both descriptors make before anything is stored or written:
// values their fields cannot carry are refused (ENC_ERR_WRITE), then the
// caller's map, if any, is copied (ENC_ERR_NO_MEMORY when that fails).
// Returns 0 when the descriptor goes ahead.
int16_t CheckDescriptor(bool fields_fit, const GifColorEntry *map, int16_t bits, GifColorMapCopy &copy) {
    if (!fields_fit || !ValidBits(bits)) return ENC_ERR_WRITE;
    if (map && !(copy = CopyColorMap(map, bits))) return ENC_ERR_NO_MEMORY;
    return 0;
}

// A copy, if one was made, replaces (and releases) the map the record had
// in that field.
void KeepColorMap(GifColorMapCopy copy, GifColorMapCopy &owner, GifColorEntry *&field) {
    if (!copy) return;
    owner = std::move(copy);
    field = owner.get();
}

// Writes a map's entries from the caller's array, in one write: an entry
// is its three bytes, red, green, blue.
static_assert(sizeof(GifColorEntry) == 3, "a colour map is its entries' bytes");
bool WriteColorMap(GifEncoderState &state, const GifColorEntry *map, int16_t bits) {
    return Write(state, map, sizeof(GifColorEntry) << bits);
}

// ------------------------------------------------------------- image data

// The image data's sub-blocks go straight to the stream; a short write
// stores ENC_ERR_WRITE (which the pixel calls report as ENC_ERR_DISK_FULL).
class StreamSink final : public SubBlockSink {
public:
    explicit StreamSink(std::FILE *stream) : stream_(stream) {}
    bool WriteSubBlock(const unsigned char *block, std::size_t bytes) override {
        if (std::fwrite(block, 1, bytes, stream_) == bytes) return true;
        _GifError = ENC_ERR_WRITE;
        return false;
    }

private:
    std::FILE *stream_;
};

// Writes the code-size byte and queues the first clear code. An image of no
// pixels is finished at once (clear code, end code, zero-length sub-block),
// so that its data are complete although no pixel call will ever come.
void EGifStartImageData(GifFileInfo &gif, GifEncoderState &state) {
    int16_t code_size = gif.ImageColorMap ? gif.ImageBitsPerPixel : gif.ScreenBitsPerPixel;
    if (code_size < kMinCodeSize) code_size = kMinCodeSize;
    WriteByte(state, static_cast<unsigned char>(code_size));
    StartImage(state.Lzw, code_size, static_cast<uint64_t>(state.PixelsLeft));
    StreamSink sink(state.Stream.get());
    if (state.PixelsLeft == 0) FinishImage(state.Lzw, sink);
}

// Compresses count (>= 1) pixels, already masked, into the current image,
// and finishes the image with its last pixel.
int16_t EGifEncodePixels(GifEncoderState &state, const unsigned char *pixels, std::size_t count) {
    StreamSink sink(state.Stream.get());
    if (!EncodePixels(state.Lzw, pixels, count, sink)) return Fail(ENC_ERR_DISK_FULL);
    if (state.PixelsLeft == 0 && !FinishImage(state.Lzw, sink)) return Fail(ENC_ERR_DISK_FULL);
    return 1;
}

// ANDs every pixel of the row with the mask, in place, eight at a time.
void MaskPixels(unsigned char *row, std::size_t count, unsigned char mask) {
    const uint64_t masks = uint64_t{mask} * 0x0101010101010101u;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, sizeof word);
        word &= masks;
        std::memcpy(row + i, &word, sizeof word);
    }
    for (; i < count; ++i) row[i] &= mask;
}

// The checks common to EGifPutLine and EGifPutPixel: an image must be open
// and still lack at least count pixels. A call for more pixels than are left
// lowers PixelsLeft below 0 (once: a refused image stays refused), which
// blocks the next image descriptor.
bool TakePixels(GifEncoderState &state, int64_t count) {
    if (!(state.StateFlags & kImageWritten) || count < 0) {
        // No image descriptor yet, or a negative length: refused, nothing
        // changes, and a following descriptor is not blocked.
        _GifError = ENC_ERR_TOO_MANY_PIXELS;
        return false;
    }
    if (count > state.PixelsLeft) {
        if (state.PixelsLeft >= 0) state.PixelsLeft -= count;
        _GifError = ENC_ERR_TOO_MANY_PIXELS;
        return false;
    }
    state.PixelsLeft -= count;
    return true;
}

// The record and state of a new stream on a handle; every failure closes
// the handle, so that nothing is left open or allocated.
GifFileInfo *OpenOnHandle(int handle) {
    const auto give_up = [handle](int16_t code) -> GifFileInfo * {
        ::close(handle);
        _GifError = code;
        return nullptr;
    };
    if (handle < 0 || handle > INT16_MAX) return give_up(ENC_ERR_OPEN); // Handle is 16-bit

    Owned<GifFileInfo> info(TryNew<GifFileInfo>());
    if (!info) return give_up(ENC_ERR_NO_MEMORY);
    Owned<GifEncoderState> state(TryNew<GifEncoderState>());
    if (!state) return give_up(ENC_ERR_NO_MEMORY);
    if (!AllocateCodeTable(state->Lzw)) return give_up(ENC_ERR_NO_MEMORY);

    // POSIX has no text mode to switch off: every handle is binary.
    std::FILE *stream = ::fdopen(handle, "wb");
    if (!stream) return give_up(ENC_ERR_OPEN);
    state->Stream.reset(stream); // from here on, closing the stream closes the handle
    std::setvbuf(stream, reinterpret_cast<char *>(state->StreamBuffer), _IOFBF,
                 sizeof state->StreamBuffer);
    state->Handle = static_cast<int16_t>(handle);
    state->StateFlags = kOpenedForWrite;

    if (!Write(*state, g_signature, std::strlen(g_signature))) {
        _GifError = ENC_ERR_WRITE;
        return nullptr; // the state's stream closes the handle
    }
    info->Private = state.release();
    _GifError = 0;
    return info.release();
}

} // namespace
} // namespace pixkit::encode

// ------------------------------------------------------------ entry points

using namespace pixkit;
using namespace pixkit::encode;

extern "C" GifFileInfo *EGifOpenFileName(const char *FileName, int16_t TestExistance) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (TestExistance ? O_EXCL : O_TRUNC);
    const int handle = FileName ? ::open(FileName, flags, 0666) : -1;
    if (handle < 0) {
        _GifError = ENC_ERR_OPEN;
        return nullptr;
    }
    return OpenOnHandle(handle);
}

extern "C" GifFileInfo *EGifOpenFileHandle(int16_t FileHandle) { return OpenOnHandle(FileHandle); }

extern "C" void EGifSetGifVersion(const char *Version) {
    if (!Version) return;
    std::strncpy(g_signature + 3, Version, 3); // a short version shortens the signature
}

extern "C" int16_t EGifPutScreenDesc(GifFileInfo *GifFile, int32_t Width, int32_t Height,
                                     int16_t ColorRes, int16_t BackGround, int16_t BitsPerPixel,
                                     const GifColorEntry *ColorMap) {
    if (StateFlagsOf(GifFile) & kScreenWritten) return Fail(ENC_ERR_SCREEN_SET);
    GifEncoderState *state = WriterOf(GifFile);
    if (!state) return 0;
    GifColorMapCopy copy;
    const bool fields_fit = ValidDimension(Width) && ValidDimension(Height) && ValidBits(ColorRes);
    if (const int16_t refused = CheckDescriptor(fields_fit, ColorMap, BitsPerPixel, copy)) return Fail(refused);

    GifFile->ScreenWidth = Width;
    GifFile->ScreenHeight = Height;
    GifFile->ColorResolution = ColorRes;
    GifFile->ScreenBitsPerPixel = BitsPerPixel;
    GifFile->BackgroundColor = BackGround;
    KeepColorMap(std::move(copy), state->ScreenMapCopy, GifFile->ScreenColorMap);

    EGifWriteWord(*state, Width);
    EGifWriteWord(*state, Height);
    const unsigned char fields[3] = {
        static_cast<unsigned char>((ColorMap ? kColorMapFlag : 0) | ((ColorRes - 1) << kColorResolutionShift) |
                                   (BitsPerPixel - 1)),
        static_cast<unsigned char>(BackGround & 0xFF),
        0, // pixel aspect ratio
    };
    Write(*state, fields, sizeof fields);
    if (ColorMap && !WriteColorMap(*state, ColorMap, BitsPerPixel)) return Fail(ENC_ERR_WRITE);

    state->StateFlags |= kScreenWritten;
    return 1;
}

extern "C" int16_t EGifPutImageDesc(GifFileInfo *GifFile, int32_t Left, int32_t Top, int32_t Width,
                                    int32_t Height, int16_t Interlace, int16_t BitsPerPixel,
                                    const GifColorEntry *ColorMap) {
    constexpr uint16_t kWritingImage = kOpenedForWrite | kImageWritten;
    if ((StateFlagsOf(GifFile) & kWritingImage) == kWritingImage &&
        static_cast<GifEncoderState *>(GifFile->Private)->PixelsLeft < 0)
        return Fail(ENC_ERR_IMAGE_ACTIVE);
    GifEncoderState *state = WriterOf(GifFile);
    if (!state) return 0;
    GifColorMapCopy copy;
    const bool fields_fit =
        ValidDimension(Left) && ValidDimension(Top) && ValidDimension(Width) && ValidDimension(Height);
    if (const int16_t refused = CheckDescriptor(fields_fit, ColorMap, BitsPerPixel, copy)) return Fail(refused);

    GifFile->ImageLeft = Left;
    GifFile->ImageTop = Top;
    GifFile->ImageWidth = Width;
    GifFile->ImageHeight = Height;
    GifFile->ImageBitsPerPixel = BitsPerPixel;
    GifFile->ImageInterlace = Interlace;
    KeepColorMap(std::move(copy), state->ImageMapCopy, GifFile->ImageColorMap);
    // Whatever the previous image still lacked, no pixel goes to it any more.
    state->PixelsLeft = 0;

    WriteByte(*state, kImageIntroducer);
    EGifWriteWord(*state, Left);
    EGifWriteWord(*state, Top);
    EGifWriteWord(*state, Width);
    EGifWriteWord(*state, Height);
    WriteByte(*state, static_cast<unsigned char>((ColorMap ? kColorMapFlag : 0) |
                                                 (Interlace ? kInterlaceFlag : 0) |
                                                 (BitsPerPixel - 1)));
    if (ColorMap && !WriteColorMap(*state, ColorMap, BitsPerPixel)) return Fail(ENC_ERR_WRITE);
    if (!GifFile->ScreenColorMap && !GifFile->ImageColorMap) return Fail(ENC_ERR_NO_COLORMAP);

    state->StateFlags |= kImageWritten;
    state->PixelsLeft = int64_t{Width} * Height;
    EGifStartImageData(*GifFile, *state);
    return 1;
}

extern "C" int16_t EGifPutLine(GifFileInfo *GifFile, unsigned char *Line, int32_t LineLen) {
    GifEncoderState *state = WriterOf(GifFile);
    if (!state) return 0;
    const int32_t count = LineLen == 0 ? GifFile->ImageWidth : LineLen;
    if (!TakePixels(*state, count)) return 0;
    if (count == 0) return 1; // an image zero pixels wide
    const unsigned char mask = kPixelMasks[static_cast<std::size_t>(state->Lzw.MinCodeSize)];
    if (mask != 0xFF) MaskPixels(Line, static_cast<std::size_t>(count), mask);
    return EGifEncodePixels(*state, Line, static_cast<std::size_t>(count));
}

extern "C" int16_t EGifPutPixel(GifFileInfo *GifFile, unsigned char Pixel) {
    GifEncoderState *state = WriterOf(GifFile);
    if (!state || !TakePixels(*state, 1)) return 0;
    const unsigned char masked = Pixel & kPixelMasks[static_cast<std::size_t>(state->Lzw.MinCodeSize)];
    return EGifEncodePixels(*state, &masked, 1);
}

extern "C" int16_t EGifPutComment(GifFileInfo *GifFile, const char *Comment) {
    const std::size_t length = Comment ? std::strlen(Comment) : 0;
    if (length > INT32_MAX) return Fail(ENC_ERR_WRITE);
    return EGifPutExtension(GifFile, kCommentCode, static_cast<int32_t>(length), Comment);
}

// The data go out in sub-blocks of at most 255 bytes (none at all for no
// data), then the zero-length sub-block; so every length gives a valid
// extension. The results of these writes are not examined: a failing device
// shows at the next examined write or at the close.
extern "C" int16_t EGifPutExtension(GifFileInfo *GifFile, int16_t ExtCode, int32_t ExtLen,
                                    const void *Extension) {
    GifEncoderState *state = WriterOf(GifFile);
    if (!state) return 0;
    if (ExtLen < 0 || (ExtLen > 0 && !Extension)) return Fail(ENC_ERR_WRITE);
    const auto *data = static_cast<const unsigned char *>(Extension);
    int32_t left = ExtLen;
    const int32_t first = left < kSubBlockMax ? left : kSubBlockMax;
    const unsigned char head[3] = {kExtensionIntroducer, static_cast<unsigned char>(ExtCode & 0xFF),
                                   static_cast<unsigned char>(first)};
    Write(*state, head, first > 0 ? 3 : 2);
    for (int32_t length = first; length > 0;) {
        Write(*state, data, static_cast<std::size_t>(length));
        data += length;
        left -= length;
        length = left < kSubBlockMax ? left : kSubBlockMax;
        if (length > 0) WriteByte(*state, static_cast<unsigned char>(length));
    }
    WriteByte(*state, 0);
    return 1;
}

extern "C" int16_t EGifPutCode(GifFileInfo *GifFile, int16_t CodeSize,
                               const unsigned char *CodeBlock) {
    (void)CodeSize; // the code-size byte went out with the image descriptor
    if (!WriterOf(GifFile)) return 0;
    return EGifPutCodeNext(GifFile, CodeBlock);
}

extern "C" int16_t EGifPutCodeNext(GifFileInfo *GifFile, const unsigned char *CodeBlock) {
    GifEncoderState *state = WriterOf(GifFile);
    if (!state) return 0;
    if (CodeBlock) {
        if (!Write(*state, CodeBlock, std::size_t{CodeBlock[0]} + 1)) return Fail(ENC_ERR_WRITE);
    } else {
        if (!WriteByte(*state, 0)) return Fail(ENC_ERR_WRITE);
        state->PixelsLeft = 0;
    }
    return 1;
}

extern "C" int16_t EGifCloseFile(GifFileInfo *GifFile) {
    if (!GifFile) return 0;
    GifEncoderState *writer = WriterOf(GifFile);
    if (!writer) return 0;
    Owned<GifFileInfo> info(GifFile);
    Owned<GifEncoderState> state(writer);
    WriteByte(*state, kTrailer);

    // A write that failed unexamined earlier (descriptor fields, extensions,
    // the trailer) is reported here at the latest.
    std::FILE *stream = state->Stream.release();
    const bool earlier_failure = std::ferror(stream) != 0;
    const bool closed = std::fclose(stream) == 0;
    state.reset();
    info.reset();
    if (earlier_failure || !closed) return Fail(ENC_ERR_CLOSE);
    return 1;
}
