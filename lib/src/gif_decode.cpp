// The GIF decoder: opening a stream, reading its records (screen and image
// descriptors, colour maps, extensions), handing an image's data sub-blocks
// to the LZW decoder (lzw_decode.h) for the caller's rows, and closing.
//
// The C entry points at the end check their record, call the internals and
// store a failure's code in _GifError (Report, ReportOpen); the internals
// return kOk or the code.
#include <pixkit/gif.h>

#include "alloc.h"
#include "gif_common.h"
#include "gif_decode_state.h"
#include "gif_format.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <unistd.h>

namespace pixkit::decode {
namespace {

using detail::Owned;

using namespace pixkit::format;

constexpr char kSignature[] = "GIF";
constexpr std::size_t kSignatureLength = 3;
constexpr std::size_t kHeaderLength = 6;

// Colour maps are always allocated with room for 256 entries (the ones the
// stream does not bring are zero), so that a map stays large enough for any
// bits-per-pixel field, even when a later image descriptor without a local
// table changes ImageBitsPerPixel and leaves the older map in place.
constexpr std::size_t kColorMapCapacity = 256;

// The decoder state of a record opened for reading, else nullptr: the
// encoder opened it, or there is no record or state at all.
GifDecoderState *ReaderOf(GifFileInfo *gif) {
    if (gif == nullptr || gif->Private == nullptr || (StateFlagsOf(gif) & kOpenedForWrite) != 0) return nullptr;
    return static_cast<GifDecoderState *>(gif->Private);
}

// An entry point's work: `step` on the reader's state, its outcome
// reported; a record that is no reader's fails with DEC_ERR_NOT_FOR_READ.
template <class Step> int16_t OnReader(GifFileInfo *gif, Step step) {
    GifDecoderState *state = ReaderOf(gif);
    return Report(state != nullptr ? step(*state) : Status{DEC_ERR_NOT_FOR_READ});
}

// One stream belongs to one caller at a time, so reads take no lock.
bool ReadBytes(std::FILE *stream, void *bytes, std::size_t count) {
    return ::fread_unlocked(bytes, 1, count, stream) == count;
}

// ------------------------------------------------------------ record level

// Reads a little-endian 16-bit number, 0 to 65535.
Status DGifReadWord(std::FILE *stream, int32_t *word) {
    unsigned char bytes[2];
    if (!ReadBytes(stream, bytes, sizeof bytes)) return DEC_ERR_READ;
    *word = bytes[0] + 256 * bytes[1];
    return kOk;
}

void ReleaseColorMap(GifColorEntry *&map) {
    detail::Release(map);
    map = nullptr;
}

// Replaces *map by a new map of 2^bits entries read from the stream in one
// read. A short read leaves the partly filled map attached.
Status ReadColorMap(std::FILE *stream, GifColorEntry *&map, int16_t bits) {
    static_assert(sizeof(GifColorEntry) == 3);
    ReleaseColorMap(map);
    auto *entries = static_cast<GifColorEntry *>(detail::TryAllocate(sizeof(GifColorEntry) * kColorMapCapacity));
    if (entries == nullptr) return DEC_ERR_NO_MEMORY;
    map = entries;
    const std::size_t count = std::size_t{1} << bits;
    std::memset(entries + count, 0, sizeof(GifColorEntry) * (kColorMapCapacity - count));
    const std::size_t got = ::fread_unlocked(entries, 1, sizeof(GifColorEntry) * count, stream);
    if (got == sizeof(GifColorEntry) * count) return kOk;
    std::memset(reinterpret_cast<unsigned char *>(entries) + got, 0, sizeof(GifColorEntry) * count - got);
    return DEC_ERR_READ;
}

Status ReadScreenDesc(GifFileInfo &gif, GifDecoderState &state) {
    if (Status status = DGifReadWord(state.Stream, &gif.ScreenWidth)) return status;
    if (Status status = DGifReadWord(state.Stream, &gif.ScreenHeight)) return status;
    unsigned char fields[3]; // packed fields, background colour, aspect ratio (dropped)
    if (!ReadBytes(state.Stream, fields, sizeof fields)) return DEC_ERR_READ;
    gif.ColorResolution = static_cast<int16_t>(((fields[0] >> kColorResolutionShift) & kThreeBits) + 1);
    gif.ScreenBitsPerPixel = static_cast<int16_t>((fields[0] & kThreeBits) + 1);
    gif.BackgroundColor = fields[1];
    // A screen read again replaces the map of the earlier reading, or
    // drops it when it now has none.
    if ((fields[0] & kColorMapFlag) == 0) {
        ReleaseColorMap(gif.ScreenColorMap);
        return kOk;
    }
    return ReadColorMap(state.Stream, gif.ScreenColorMap, gif.ScreenBitsPerPixel);
}

Status ReadImageDesc(GifFileInfo &gif, GifDecoderState &state) {
    // A new descriptor ends whatever image came before, even when it fails.
    state.PixelsLeft = 0;
    state.DataEnded = true;
    state.EmptyImageUnread = false;
    state.DropWaitingPixels();
    if (Status status = DGifReadWord(state.Stream, &gif.ImageLeft)) return status;
    if (Status status = DGifReadWord(state.Stream, &gif.ImageTop)) return status;
    if (Status status = DGifReadWord(state.Stream, &gif.ImageWidth)) return status;
    if (Status status = DGifReadWord(state.Stream, &gif.ImageHeight)) return status;
    unsigned char packed = 0;
    if (!ReadBytes(state.Stream, &packed, 1)) return DEC_ERR_READ;
    gif.ImageBitsPerPixel = static_cast<int16_t>((packed & kThreeBits) + 1);
    gif.ImageInterlace = static_cast<int16_t>(packed & kInterlaceFlag);
    if (packed & kColorMapFlag) {
        if (Status status = ReadColorMap(state.Stream, gif.ImageColorMap, gif.ImageBitsPerPixel)) return status;
    }
    unsigned char code_size = 0;
    if (!ReadBytes(state.Stream, &code_size, 1)) return DEC_ERR_READ;
    if (code_size > kMaxMinCodeSize) {
        // Its clear code and first width would not fit the tables: the image
        // cannot be decoded, and nothing of it will be.
        state.Refuse(code_size);
        return DEC_ERR_DEFECTIVE_IMAGE;
    }
    state.Start(code_size);
    state.DataEnded = false;
    // 65535 x 65535 still fits the unsigned 32-bit count.
    state.PixelsLeft = static_cast<uint32_t>(gif.ImageWidth) * static_cast<uint32_t>(gif.ImageHeight);
    state.EmptyImageUnread = state.PixelsLeft == 0;
    return kOk;
}

// Reads one sub-block into the decoder's SubBlock (byte 0 its length), or
// stores nullptr at the zero-length sub-block.
Status ReadSubBlock(GifDecoderState &state, unsigned char **block) {
    unsigned char length = 0;
    if (!ReadBytes(state.Stream, &length, 1)) return DEC_ERR_READ;
    if (length == 0) {
        *block = nullptr;
        return kOk;
    }
    unsigned char *buffer = state.SubBlock();
    *block = buffer;
    buffer[0] = length;
    if (!ReadBytes(state.Stream, buffer + 1, length)) return DEC_ERR_READ;
    return kOk;
}

// The LZW decoder's sub-blocks: the next one of the image data, into
// `block`, which is the decoder's SubBlock (the decoder asks only once it
// is used up, its count 0). The zero-length sub-block here means the data
// ended before the image did.
Status ReadDataBlock(void *context, unsigned char *block) {
    GifDecoderState &state = *static_cast<GifDecoderState *>(context);
    if (state.DataEnded) return DEC_ERR_READ;
    unsigned char *data = nullptr;
    const Status status = ReadSubBlock(state, &data);
    if (status == kOk && data != nullptr) return kOk;
    block[0] = 0; // what arrived of a cut sub-block is not data
    if (status == kOk) state.DataEnded = true;
    return DEC_ERR_READ;
}

// Hands back the next raw sub-block of the image data, or nullptr at their
// end. Once the zero-length sub-block has been read nothing more is read as
// image data, so the final skip may be repeated safely.
Status GetCodeNext(GifDecoderState &state, unsigned char **block) {
    state.EmptyImageUnread = false;
    if (!state.DataEnded) {
        Status status = ReadSubBlock(state, block);
        if (status != kOk) return status;
        if (*block != nullptr) return kOk;
    }
    *block = nullptr;
    state.EndInput();
    state.PixelsLeft = 0;
    state.DataEnded = true;
    return kOk;
}

// Reads and drops the rest of the image data; the stream then stands at
// the next record.
Status SkipImageData(GifDecoderState &state) {
    unsigned char *block = nullptr;
    do {
        if (Status status = GetCodeNext(state, &block)) return status;
    } while (block != nullptr);
    return kOk;
}

// Hands `length` pixels of the image to the caller; after the image's last
// pixel the rest of its data are skipped.
Status ReadPixels(GifDecoderState &state, unsigned char *out, int32_t length) {
    // A negative length is refused; a request beyond the image's end fails
    // before anything is decoded and leaves no pixels to ask for.
    if (length < 0) return DEC_ERR_TOO_MANY_PIXELS;
    const uint32_t count = static_cast<uint32_t>(length);
    if (count > state.PixelsLeft) {
        state.PixelsLeft = 0;
        return DEC_ERR_TOO_MANY_PIXELS;
    }
    state.PixelsLeft -= count;
    if (Status status = state.Expand(out, count, state.PixelsLeft == 0, state.PixelsLeft)) return status;
    if (state.PixelsLeft == 0) return SkipImageData(state);
    return kOk;
}

// The next raw sub-block (GetCodeNext), with the state made readable first
// for the code-by-code or row reading that may follow; with `code_size`,
// the image's code size too.
Status GetCode(GifDecoderState &state, int16_t *code_size, unsigned char **block) {
    state.MakeStateReadable();
    if (code_size != nullptr) *code_size = state.CodeSize();
    return GetCodeNext(state, block);
}

Status GetLZCode(GifDecoderState &state, int16_t *code) {
    if (!state.CodeSizeFits()) return DEC_ERR_DEFECTIVE_IMAGE;
    state.EmptyImageUnread = false;
    int next = 0;
    if (Status status = state.NextCode(&next)) return status;
    *code = static_cast<int16_t>(next);
    if (state.IsEndCode(next)) {
        if (Status status = SkipImageData(state)) return status;
        *code = -1;
    } else if (state.IsClearCode(next)) {
        state.RestartCodes();
    }
    return kOk;
}

// Reads the next record's introducer. The data of an image without pixels,
// which no row request reads, are skipped first unless the caller has
// begun to read them.
Status ReadRecordType(GifDecoderState &state, GifRecordKind *kind) {
    if (state.EmptyImageUnread) {
        if (Status status = SkipImageData(state)) return status;
    }
    unsigned char introducer = 0;
    if (!ReadBytes(state.Stream, &introducer, 1)) return DEC_ERR_READ;
    switch (introducer) {
    case kImageIntroducer: *kind = RECORD_IMAGE_DESC; return kOk;
    case kExtensionIntroducer: *kind = RECORD_EXTENSION; return kOk;
    case kTrailer: *kind = RECORD_TERMINATE; return kOk;
    default: *kind = RECORD_UNDEFINED; return DEC_ERR_BAD_RECORD;
    }
}

// An extension's code and its first sub-block.
Status ReadExtension(GifDecoderState &state, int16_t *code, unsigned char **block) {
    unsigned char byte = 0;
    if (!ReadBytes(state.Stream, &byte, 1)) return DEC_ERR_READ;
    *code = byte;
    return ReadSubBlock(state, block);
}

// ------------------------------------------------------------ opening

struct StreamCloser {
    std::FILE *stream;
    ~StreamCloser() {
        if (stream != nullptr) std::fclose(stream);
    }
};

// Readies a new record and state on `stream`, which reads `handle`: until
// the first image there are no data, so the decoding state is valid but
// every code request finds the data ended.
void AttachState(GifFileInfo &gif, GifDecoderState &state, std::FILE *stream, int16_t handle) {
    state.Stream = stream;
    state.Handle = handle;
    state.StateFlags = 0;
    state.Attach(ReadDataBlock, &state);
    state.DataEnded = true;
    gif.Private = &state;
    gif.ScreenColorMap = nullptr;
    gif.ImageColorMap = nullptr;
}

// The header and the screen descriptor; the version is not looked at.
Status ReadHeader(GifFileInfo &gif, GifDecoderState &state) {
    char header[kHeaderLength];
    if (!ReadBytes(state.Stream, header, sizeof header)) return DEC_ERR_READ;
    if (std::memcmp(header, kSignature, kSignatureLength) != 0) return DEC_ERR_NOT_GIF;
    return ReadScreenDesc(gif, state);
}

// Opens the decoder on `stream`, which reads `handle` and has done no
// input yet, into `opened`; on failure the stream is closed.
Status OpenOnStream(std::FILE *stream, int16_t handle, Owned<GifFileInfo> &opened) {
    StreamCloser unbuffered_closer{stream};
    Owned<GifFileInfo> gif(detail::TryNew<GifFileInfo>());
    Owned<GifDecoderState> state(gif ? detail::TryNew<GifDecoderState>() : nullptr);
    if (!state) return DEC_ERR_NO_MEMORY;
    // The state holds the stream's buffer: from here on the stream closes
    // before the state goes, while its buffer still exists.
    unbuffered_closer.stream = nullptr;
    StreamCloser closer{stream};
    if (std::setvbuf(stream, state->StreamBuffer, _IOFBF, kStreamBufferSize) != 0) return DEC_ERR_OPEN;
    AttachState(*gif, *state, stream, handle);
    if (Status status = ReadHeader(*gif, *state)) {
        ReleaseColorMap(gif->ScreenColorMap);
        return status;
    }
    closer.stream = nullptr;
    state.release();
    opened = std::move(gif);
    return kOk;
}

Status OpenOnHandle(int16_t handle, Owned<GifFileInfo> &opened) {
    std::FILE *stream = ::fdopen(handle, "rb");
    if (stream == nullptr) {
        ::close(handle);
        return DEC_ERR_OPEN;
    }
    return OpenOnStream(stream, handle, opened);
}

// Releases the record, its maps and the state; the stream closes before
// its buffer, which lives in the state, goes.
Status Close(Owned<GifFileInfo> gif, Owned<GifDecoderState> state) {
    ReleaseColorMap(gif->ImageColorMap);
    ReleaseColorMap(gif->ScreenColorMap);
    return std::fclose(state->Stream) == 0 ? kOk : Status{DEC_ERR_CLOSE};
}

} // namespace
} // namespace pixkit::decode

// ------------------------------------------------------------ entry points

using namespace pixkit;
using namespace pixkit::decode;

extern "C" {

// The stream is opened by name ("e": the handle closes on exec), not on a
// handle of our own: fdopen would ask the system for the handle's mode,
// one call more for every file opened.
GifFileInfo *DGifOpenFileName(const char *FileName) {
    std::FILE *stream = FileName ? std::fopen(FileName, "rbe") : nullptr;
    const int handle = stream ? ::fileno(stream) : -1;
    if (handle < 0 || handle > INT16_MAX) {
        if (stream != nullptr) std::fclose(stream);
        return ReportOpen(DEC_ERR_OPEN);
    }
    Owned<GifFileInfo> gif;
    const Status status = OpenOnStream(stream, static_cast<int16_t>(handle), gif);
    return ReportOpen(status, std::move(gif));
}

GifFileInfo *DGifOpenFileHandle(int16_t FileHandle) {
    Owned<GifFileInfo> gif;
    const Status status = OpenOnHandle(FileHandle, gif);
    return ReportOpen(status, std::move(gif));
}

int16_t DGifGetScreenDesc(GifFileInfo *GifFile) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return ReadScreenDesc(*GifFile, state); });
}

int16_t DGifGetRecordType(GifFileInfo *GifFile, GifRecordKind *Kind) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return ReadRecordType(state, Kind); });
}

int16_t DGifGetImageDesc(GifFileInfo *GifFile) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return ReadImageDesc(*GifFile, state); });
}

int16_t DGifGetLine(GifFileInfo *GifFile, unsigned char *Line, int32_t LineLen) {
    return OnReader(GifFile, [&](GifDecoderState &state) {
        return ReadPixels(state, Line, LineLen == 0 ? GifFile->ImageWidth : LineLen);
    });
}

int16_t DGifGetPixel(GifFileInfo *GifFile, unsigned char *Pixel) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return ReadPixels(state, Pixel, 1); });
}

int16_t DGifGetExtension(GifFileInfo *GifFile, int16_t *ExtCode, unsigned char **Extension) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return ReadExtension(state, ExtCode, Extension); });
}

int16_t DGifGetExtensionNext(GifFileInfo *GifFile, unsigned char **Extension) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return ReadSubBlock(state, Extension); });
}

int16_t DGifGetCode(GifFileInfo *GifFile, int16_t *CodeSize, unsigned char **CodeBlock) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return GetCode(state, CodeSize, CodeBlock); });
}

int16_t DGifGetCodeNext(GifFileInfo *GifFile, unsigned char **CodeBlock) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return GetCode(state, nullptr, CodeBlock); });
}

int16_t DGifGetLZCodes(GifFileInfo *GifFile, int16_t *Code) {
    return OnReader(GifFile, [&](GifDecoderState &state) { return GetLZCode(state, Code); });
}

int16_t DGifCloseFile(GifFileInfo *GifFile) {
    if (GifFile == nullptr) return 0;
    return OnReader(GifFile, [&](GifDecoderState &state) {
        return Close(Owned<GifFileInfo>(GifFile), Owned<GifDecoderState>(&state));
    });
}

} // extern "C"
