// The GIF decoder: opening a stream, reading its records (screen and image
// descriptors, colour maps, extensions), handing an image's data sub-blocks
// to the LZW decoder (lzw_decode.h) for the caller's rows, and closing.
//
// The C entry points at the end check their record, call the internals and
// store a failure's code in _GifError; the internals return 0 or the code.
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

GifDecoderState &StateOf(GifFileInfo *gif) { return *static_cast<GifDecoderState *>(gif->Private); }

// Whether the encoder opened the record (kOpenedForWrite). A missing
// record is no reader either.
bool OpenedForWrite(const GifFileInfo *gif) {
    if (gif == nullptr || gif->Private == nullptr) return true;
    return (StateFlagsOf(gif) & kOpenedForWrite) != 0;
}

int16_t Finish(Status status) {
    if (status == kOk) return 1;
    _GifError = status;
    return 0;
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
        state.MinCodeSize = code_size;
        state.BlockBuffer[0] = 0;
        state.BitCount = 0;
        state.BitBuffer = 0;
        return DEC_ERR_DEFECTIVE_IMAGE;
    }
    state.Start(code_size);
    state.DataEnded = false;
    // 65535 x 65535 still fits the unsigned 32-bit count.
    state.PixelsLeft = static_cast<uint32_t>(gif.ImageWidth) * static_cast<uint32_t>(gif.ImageHeight);
    state.EmptyImageUnread = state.PixelsLeft == 0;
    return kOk;
}

// Reads one sub-block into BlockBuffer (byte 0 its length), or stores
// nullptr at the zero-length sub-block.
Status ReadSubBlock(GifDecoderState &state, unsigned char **block) {
    unsigned char length = 0;
    if (!ReadBytes(state.Stream, &length, 1)) return DEC_ERR_READ;
    if (length == 0) {
        *block = nullptr;
        return kOk;
    }
    *block = state.BlockBuffer;
    state.BlockBuffer[0] = length;
    if (!ReadBytes(state.Stream, state.BlockBuffer + 1, length)) return DEC_ERR_READ;
    return kOk;
}

// The LZW decoder's sub-blocks: the next one of the image data, into
// `block`, which is the state's BlockBuffer (the decoder asks only once it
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
    state.BlockBuffer[0] = 0;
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

Status GetLZCode(GifDecoderState &state, int16_t *code) {
    if (state.MinCodeSize > kMaxMinCodeSize) return DEC_ERR_DEFECTIVE_IMAGE;
    state.EmptyImageUnread = false;
    int next = 0;
    if (Status status = state.NextCode(&next)) return status;
    *code = static_cast<int16_t>(next);
    if (next == state.EndCodeValue) {
        if (Status status = SkipImageData(state)) return status;
        *code = -1;
    } else if (next == state.ClearCodeValue) {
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

// ------------------------------------------------------------ opening

struct StreamCloser {
    std::FILE *stream;
    ~StreamCloser() {
        if (stream != nullptr) std::fclose(stream);
    }
};

// Opens the decoder on `stream`, which reads `handle` and has done no
// input yet; on failure the stream is closed.
GifFileInfo *OpenOnStream(std::FILE *stream, int16_t handle) {
    StreamCloser unbuffered_closer{stream};
    Owned<GifFileInfo> gif(detail::TryNew<GifFileInfo>());
    Owned<GifDecoderState> state(gif ? detail::TryNew<GifDecoderState>() : nullptr);
    if (!state) {
        _GifError = DEC_ERR_NO_MEMORY;
        return nullptr;
    }
    // The state holds the stream's buffer: from here on the stream closes
    // before the state goes, while its buffer still exists.
    unbuffered_closer.stream = nullptr;
    StreamCloser closer{stream};
    if (std::setvbuf(stream, state->StreamBuffer, _IOFBF, kStreamBufferSize) != 0) {
        _GifError = DEC_ERR_OPEN;
        return nullptr;
    }
    state->Stream = stream;
    state->Handle = handle;
    state->StateFlags = 0;
    // Until the first image there are no data: the decoding state is valid
    // but every code request finds the data ended.
    state->ReadBlock = ReadDataBlock;
    state->ReadContext = state.get();
    state->Start(2);
    state->DataEnded = true;
    // Sub-blocks read out of turn (DGifGetCode, then codes or rows) make the
    // code reader take bytes of BlockBuffer that no sub-block wrote, and
    // tables mixed up that way can reach suffixes never defined: these read
    // as zeros, not as what the memory held before.
    std::memset(state->BlockBuffer, 0, sizeof state->BlockBuffer);
    std::memset(state->SuffixTable, 0, sizeof state->SuffixTable);
    gif->Private = state.get();
    gif->ScreenColorMap = nullptr;
    gif->ImageColorMap = nullptr;

    Status status = kOk;
    char header[kHeaderLength];
    if (!ReadBytes(stream, header, sizeof header))
        status = DEC_ERR_READ;
    else if (std::memcmp(header, kSignature, kSignatureLength) != 0) // the version is not looked at
        status = DEC_ERR_NOT_GIF;
    else
        status = ReadScreenDesc(*gif, *state);
    if (status != kOk) {
        ReleaseColorMap(gif->ScreenColorMap);
        _GifError = status;
        return nullptr;
    }
    closer.stream = nullptr;
    state.release();
    _GifError = 0;
    return gif.release();
}

GifFileInfo *OpenOnHandle(int16_t handle) {
    std::FILE *stream = ::fdopen(handle, "rb");
    if (stream == nullptr) {
        ::close(handle);
        _GifError = DEC_ERR_OPEN;
        return nullptr;
    }
    return OpenOnStream(stream, handle);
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
        _GifError = DEC_ERR_OPEN;
        return nullptr;
    }
    return OpenOnStream(stream, static_cast<int16_t>(handle));
}

GifFileInfo *DGifOpenFileHandle(int16_t FileHandle) { return OpenOnHandle(FileHandle); }

int16_t DGifGetScreenDesc(GifFileInfo *GifFile) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(ReadScreenDesc(*GifFile, StateOf(GifFile)));
}

int16_t DGifGetRecordType(GifFileInfo *GifFile, GifRecordKind *Kind) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(ReadRecordType(StateOf(GifFile), Kind));
}

int16_t DGifGetImageDesc(GifFileInfo *GifFile) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(ReadImageDesc(*GifFile, StateOf(GifFile)));
}

int16_t DGifGetLine(GifFileInfo *GifFile, unsigned char *Line, int32_t LineLen) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    if (LineLen == 0) LineLen = GifFile->ImageWidth;
    return Finish(ReadPixels(StateOf(GifFile), Line, LineLen));
}

int16_t DGifGetPixel(GifFileInfo *GifFile, unsigned char *Pixel) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(ReadPixels(StateOf(GifFile), Pixel, 1));
}

int16_t DGifGetExtension(GifFileInfo *GifFile, int16_t *ExtCode, unsigned char **Extension) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    GifDecoderState &state = StateOf(GifFile);
    unsigned char code = 0;
    if (!ReadBytes(state.Stream, &code, 1)) return Finish(DEC_ERR_READ);
    *ExtCode = code;
    return Finish(ReadSubBlock(state, Extension));
}

int16_t DGifGetExtensionNext(GifFileInfo *GifFile, unsigned char **Extension) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(ReadSubBlock(StateOf(GifFile), Extension));
}

int16_t DGifGetCode(GifFileInfo *GifFile, int16_t *CodeSize, unsigned char **CodeBlock) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    GifDecoderState &state = StateOf(GifFile);
    state.MakeStateReadable();
    *CodeSize = state.MinCodeSize;
    return Finish(GetCodeNext(state, CodeBlock));
}

int16_t DGifGetCodeNext(GifFileInfo *GifFile, unsigned char **CodeBlock) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    GifDecoderState &state = StateOf(GifFile);
    state.MakeStateReadable();
    return Finish(GetCodeNext(state, CodeBlock));
}

int16_t DGifGetLZCodes(GifFileInfo *GifFile, int16_t *Code) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(GetLZCode(StateOf(GifFile), Code));
}

int16_t DGifCloseFile(GifFileInfo *GifFile) {
    if (GifFile == nullptr) return 0;
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    Owned<GifDecoderState> state(&StateOf(GifFile));
    Owned<GifFileInfo> gif(GifFile);
    ReleaseColorMap(gif->ImageColorMap);
    ReleaseColorMap(gif->ScreenColorMap);
    // The stream closes before its buffer, which lives in the state, goes.
    const bool closed = std::fclose(state->Stream) == 0;
    return Finish(closed ? kOk : Status{DEC_ERR_CLOSE});
}

} // extern "C"
