// The GIF encoder: record-level writing (signature, descriptors, colour
// maps, extensions, raw code blocks, trailer) and the pixel calls, whose
// LZW code stream lzw_encode.cpp makes.
//
// The entry points (EGif...) at the end check their record, call the
// internals and store a failure's code in _GifError (Report, ReportOpen);
// the internals return kOk or the code.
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

// The encoder state of a record opened for writing, else nullptr: the
// decoder opened it, or there is no record or state at all.
GifEncoderState *WriterOf(GifFileInfo *gif) {
    if ((StateFlagsOf(gif) & kOpenedForWrite) == 0) return nullptr;
    return static_cast<GifEncoderState *>(gif->Private);
}

// An entry point's work: `step` on the writer's state, its outcome
// reported; a record that is no writer's fails with ENC_ERR_NOT_FOR_WRITE.
template <class Step> int16_t OnWriter(GifFileInfo *gif, Step step) {
    GifEncoderState *state = WriterOf(gif);
    return Report(state != nullptr ? step(*state) : Status{ENC_ERR_NOT_FOR_WRITE});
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
bool ValidPlace(int32_t left, int32_t top, int32_t width, int32_t height) {
    return ValidDimension(left) && ValidDimension(top) && ValidDimension(width) && ValidDimension(height);
}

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
// caller's map, if any, is copied (ENC_ERR_NO_MEMORY when that fails). The
// copy replaces (and releases) the map the record had in that field.
Status TakeColorMap(bool fields_fit, const GifColorEntry *map, int16_t bits, GifColorMapCopy &owner,
                    GifColorEntry *&field) {
    if (!fields_fit || !ValidBits(bits)) return ENC_ERR_WRITE;
    if (!map) return kOk;
    GifColorMapCopy copy = CopyColorMap(map, bits);
    if (!copy) return ENC_ERR_NO_MEMORY;
    owner = std::move(copy);
    field = owner.get();
    return kOk;
}

// Writes a map's entries from the caller's array, in one write: an entry
// is its three bytes, red, green, blue.
static_assert(sizeof(GifColorEntry) == 3, "a colour map is its entries' bytes");
bool WriteColorMap(GifEncoderState &state, const GifColorEntry *map, int16_t bits) {
    return Write(state, map, sizeof(GifColorEntry) << bits);
}

// ------------------------------------------------------------- image data

// The image data's sub-blocks go straight to the stream; a short write
// fails the code stream (which the pixel calls report as ENC_ERR_DISK_FULL).
class StreamSink final : public SubBlockSink {
public:
    explicit StreamSink(std::FILE *stream) : stream_(stream) {}
    bool WriteSubBlock(const unsigned char *block, std::size_t bytes) override {
        return std::fwrite(block, 1, bytes, stream_) == bytes;
    }

private:
    std::FILE *stream_;
};

// Writes the code-size byte and queues the first clear code. An image of no
// pixels is finished at once (clear code, end code, zero-length sub-block),
// so that its data are complete although no pixel call will ever come:
// ENC_ERR_WRITE when a sub-block of those was written short.
Status EGifStartImageData(GifFileInfo &gif, GifEncoderState &state) {
    int16_t code_size = gif.ImageColorMap ? gif.ImageBitsPerPixel : gif.ScreenBitsPerPixel;
    if (code_size < kMinCodeSize) code_size = kMinCodeSize;
    WriteByte(state, static_cast<unsigned char>(code_size));
    StartImage(state.Lzw, code_size, static_cast<uint64_t>(state.PixelsLeft));
    StreamSink sink(state.Stream.get());
    if (state.PixelsLeft == 0 && !FinishImage(state.Lzw, sink)) return ENC_ERR_WRITE;
    return kOk;
}

// Compresses count (>= 1) pixels, already masked, into the current image,
// and finishes the image with its last pixel.
Status EGifEncodePixels(GifEncoderState &state, const unsigned char *pixels, std::size_t count) {
    StreamSink sink(state.Stream.get());
    if (!EncodePixels(state.Lzw, pixels, count, sink)) return ENC_ERR_DISK_FULL;
    if (state.PixelsLeft == 0 && !FinishImage(state.Lzw, sink)) return ENC_ERR_DISK_FULL;
    return kOk;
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
Status TakePixels(GifEncoderState &state, int64_t count) {
    // No image descriptor yet, or a negative length: refused, nothing
    // changes, and a following descriptor is not blocked.
    if (!(state.StateFlags & kImageWritten) || count < 0) return ENC_ERR_TOO_MANY_PIXELS;
    if (count > state.PixelsLeft) {
        if (state.PixelsLeft >= 0) state.PixelsLeft -= count;
        return ENC_ERR_TOO_MANY_PIXELS;
    }
    state.PixelsLeft -= count;
    return kOk;
}

// The record and state of a new stream on a handle, into `opened`; every
// failure closes the handle, so that nothing is left open or allocated.
Status OpenOnHandle(int handle, Owned<GifFileInfo> &opened) {
    const auto give_up = [handle](Status code) {
        ::close(handle);
        return code;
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
    std::setvbuf(stream, reinterpret_cast<char *>(state->StreamBuffer), _IOFBF, sizeof state->StreamBuffer);
    state->Handle = static_cast<int16_t>(handle);
    state->StateFlags = kOpenedForWrite;

    // On failure the state's stream closes the handle.
    if (!Write(*state, g_signature, std::strlen(g_signature))) return ENC_ERR_WRITE;
    info->Private = state.release();
    opened = std::move(info);
    return kOk;
}

// ------------------------------------------------------------ records

// The arguments of EGifPutScreenDesc and EGifPutImageDesc.
struct ScreenDesc {
    int32_t width, height;
    int16_t color_res, background, bits;
    const GifColorEntry *map;
};
struct ImageDesc {
    int32_t left, top, width, height;
    int16_t interlace, bits;
    const GifColorEntry *map;
};

// Stores the screen's fields and map copy, then writes the descriptor and
// the map.
Status PutScreenDesc(GifFileInfo &gif, GifEncoderState &state, const ScreenDesc &d) {
    if (state.StateFlags & kScreenWritten) return ENC_ERR_SCREEN_SET;
    const bool fields_fit = ValidDimension(d.width) && ValidDimension(d.height) && ValidBits(d.color_res);
    if (Status status = TakeColorMap(fields_fit, d.map, d.bits, state.ScreenMapCopy, gif.ScreenColorMap))
        return status;
    gif.ScreenWidth = d.width;
    gif.ScreenHeight = d.height;
    gif.ColorResolution = d.color_res;
    gif.ScreenBitsPerPixel = d.bits;
    gif.BackgroundColor = d.background;

    EGifWriteWord(state, d.width);
    EGifWriteWord(state, d.height);
    const unsigned char fields[3] = {
        static_cast<unsigned char>((d.map ? kColorMapFlag : 0) | ((d.color_res - 1) << kColorResolutionShift) |
                                   (d.bits - 1)),
        static_cast<unsigned char>(d.background & 0xFF),
        0, // pixel aspect ratio
    };
    Write(state, fields, sizeof fields);
    if (d.map && !WriteColorMap(state, d.map, d.bits)) return ENC_ERR_WRITE;
    state.StateFlags |= kScreenWritten;
    return kOk;
}

// Stores the image's fields and map copy, writes the descriptor and the
// map, and opens the image for its pixels (PixelsLeft).
Status PutImageDesc(GifFileInfo &gif, GifEncoderState &state, const ImageDesc &d) {
    if ((state.StateFlags & kImageWritten) && state.PixelsLeft < 0) return ENC_ERR_IMAGE_ACTIVE;
    const bool fields_fit = ValidPlace(d.left, d.top, d.width, d.height);
    if (Status status = TakeColorMap(fields_fit, d.map, d.bits, state.ImageMapCopy, gif.ImageColorMap))
        return status;
    // Whatever the previous image still lacked, no pixel goes to it any more.
    state.PixelsLeft = 0;
    gif.ImageLeft = d.left;
    gif.ImageTop = d.top;
    gif.ImageWidth = d.width;
    gif.ImageHeight = d.height;
    gif.ImageBitsPerPixel = d.bits;
    gif.ImageInterlace = d.interlace;

    WriteByte(state, kImageIntroducer);
    for (const int32_t word : {d.left, d.top, d.width, d.height}) EGifWriteWord(state, word);
    WriteByte(state, static_cast<unsigned char>((d.map ? kColorMapFlag : 0) | (d.interlace ? kInterlaceFlag : 0) |
                                                (d.bits - 1)));
    if (d.map && !WriteColorMap(state, d.map, d.bits)) return ENC_ERR_WRITE;
    if (!gif.ScreenColorMap && !gif.ImageColorMap) return ENC_ERR_NO_COLORMAP;
    state.StateFlags |= kImageWritten;
    state.PixelsLeft = int64_t{d.width} * d.height;
    return kOk;
}

// The pixel calls' work: count pixels (0: the image is zero pixels wide)
// taken, masked in place to the code size and compressed. Inlined into
// both calls, as it was written there: a row costs no call more.
[[gnu::always_inline]] inline Status PutPixels(GifEncoderState &state, unsigned char *pixels, int32_t count) {
    if (Status status = TakePixels(state, count)) return status;
    if (count == 0) return kOk;
    const unsigned char mask = PixelMasks[static_cast<std::size_t>(state.Lzw.MinCodeSize)];
    if (mask != 0xFF) MaskPixels(pixels, static_cast<std::size_t>(count), mask);
    return EGifEncodePixels(state, pixels, static_cast<std::size_t>(count));
}

// An extension's data go out in sub-blocks of at most 255 bytes (none at
// all for no data), then the zero-length sub-block; so every length gives a
// valid extension. The results of these writes are not examined: a failing
// device shows at the next examined write or at the close.
void WriteExtension(GifEncoderState &state, int16_t code, const unsigned char *data, int32_t length) {
    int32_t left = length;
    const int32_t first = left < kSubBlockMax ? left : kSubBlockMax;
    const unsigned char head[3] = {kExtensionIntroducer, static_cast<unsigned char>(code & 0xFF),
                                   static_cast<unsigned char>(first)};
    Write(state, head, first > 0 ? 3 : 2);
    for (int32_t block = first; block > 0;) {
        Write(state, data, static_cast<std::size_t>(block));
        data += block;
        left -= block;
        block = left < kSubBlockMax ? left : kSubBlockMax;
        if (block > 0) WriteByte(state, static_cast<unsigned char>(block));
    }
    WriteByte(state, 0);
}

// A raw sub-block of image data as it stands (byte 0 its length), or, for
// none, the zero-length sub-block that ends the data.
Status WriteCodeBlock(GifEncoderState &state, const unsigned char *block) {
    if (block) return Write(state, block, std::size_t{block[0]} + 1) ? kOk : Status{ENC_ERR_WRITE};
    if (!WriteByte(state, 0)) return ENC_ERR_WRITE;
    state.PixelsLeft = 0;
    return kOk;
}

// Writes the trailer and releases the record and the state. A write that
// failed unexamined earlier (descriptor fields, extensions, the trailer) is
// reported here at the latest.
Status Close(Owned<GifFileInfo> info, Owned<GifEncoderState> state) {
    WriteByte(*state, kTrailer);
    // The stream closes before its buffer, which lives in the state, goes.
    std::FILE *stream = state->Stream.release();
    const bool earlier_failure = std::ferror(stream) != 0;
    const bool closed = std::fclose(stream) == 0;
    state.reset();
    info.reset();
    return earlier_failure || !closed ? Status{ENC_ERR_CLOSE} : kOk;
}

} // namespace
} // namespace pixkit::encode

// ------------------------------------------------------------ entry points

using namespace pixkit;
using namespace pixkit::encode;

extern "C" GifFileInfo *EGifOpenFileName(const char *FileName, int16_t TestExistance) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (TestExistance ? O_EXCL : O_TRUNC);
    const int handle = FileName ? ::open(FileName, flags, 0666) : -1;
    if (handle < 0) return ReportOpen(ENC_ERR_OPEN);
    Owned<GifFileInfo> gif;
    const Status status = OpenOnHandle(handle, gif);
    return ReportOpen(status, std::move(gif));
}

extern "C" GifFileInfo *EGifOpenFileHandle(int16_t FileHandle) {
    Owned<GifFileInfo> gif;
    const Status status = OpenOnHandle(FileHandle, gif);
    return ReportOpen(status, std::move(gif));
}

extern "C" void EGifSetGifVersion(const char *Version) {
    if (!Version) return;
    std::strncpy(g_signature + 3, Version, 3); // a short version shortens the signature
}

extern "C" int16_t EGifPutScreenDesc(GifFileInfo *GifFile, int32_t Width, int32_t Height,
                                     int16_t ColorRes, int16_t BackGround, int16_t BitsPerPixel,
                                     const GifColorEntry *ColorMap) {
    const ScreenDesc desc{Width, Height, ColorRes, BackGround, BitsPerPixel, ColorMap};
    return OnWriter(GifFile, [&](GifEncoderState &state) { return PutScreenDesc(*GifFile, state, desc); });
}

extern "C" int16_t EGifPutImageDesc(GifFileInfo *GifFile, int32_t Left, int32_t Top, int32_t Width,
                                    int32_t Height, int16_t Interlace, int16_t BitsPerPixel,
                                    const GifColorEntry *ColorMap) {
    const ImageDesc desc{Left, Top, Width, Height, Interlace, BitsPerPixel, ColorMap};
    return OnWriter(GifFile, [&](GifEncoderState &state) {
        if (Status status = PutImageDesc(*GifFile, state, desc)) return status;
        // The descriptor has succeeded. The data of an image without pixels,
        // written here, go unexamined as the descriptor's own bytes do, but
        // a short write of them leaves its code in the store.
        Report(EGifStartImageData(*GifFile, state));
        return kOk;
    });
}

extern "C" int16_t EGifPutLine(GifFileInfo *GifFile, unsigned char *Line, int32_t LineLen) {
    return OnWriter(GifFile, [&](GifEncoderState &state) {
        return PutPixels(state, Line, LineLen == 0 ? GifFile->ImageWidth : LineLen);
    });
}

extern "C" int16_t EGifPutPixel(GifFileInfo *GifFile, unsigned char Pixel) {
    return OnWriter(GifFile, [&](GifEncoderState &state) { return PutPixels(state, &Pixel, 1); });
}

extern "C" int16_t EGifPutComment(GifFileInfo *GifFile, const char *Comment) {
    const std::size_t length = Comment ? std::strlen(Comment) : 0;
    if (length > INT32_MAX) return Report(ENC_ERR_WRITE);
    return EGifPutExtension(GifFile, kCommentCode, static_cast<int32_t>(length), Comment);
}

extern "C" int16_t EGifPutExtension(GifFileInfo *GifFile, int16_t ExtCode, int32_t ExtLen,
                                    const void *Extension) {
    return OnWriter(GifFile, [&](GifEncoderState &state) {
        if (ExtLen < 0 || (ExtLen > 0 && !Extension)) return Status{ENC_ERR_WRITE};
        WriteExtension(state, ExtCode, static_cast<const unsigned char *>(Extension), ExtLen);
        return kOk;
    });
}

extern "C" int16_t EGifPutCode(GifFileInfo *GifFile, int16_t CodeSize,
                               const unsigned char *CodeBlock) {
    (void)CodeSize; // the code-size byte went out with the image descriptor
    if (!WriterOf(GifFile)) return Report(ENC_ERR_NOT_FOR_WRITE);
    return EGifPutCodeNext(GifFile, CodeBlock);
}

extern "C" int16_t EGifPutCodeNext(GifFileInfo *GifFile, const unsigned char *CodeBlock) {
    return OnWriter(GifFile, [&](GifEncoderState &state) { return WriteCodeBlock(state, CodeBlock); });
}

extern "C" int16_t EGifCloseFile(GifFileInfo *GifFile) {
    if (!GifFile) return 0;
    return OnWriter(GifFile, [&](GifEncoderState &state) {
        return Close(Owned<GifFileInfo>(GifFile), Owned<GifEncoderState>(&state));
    });
}
