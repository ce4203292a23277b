// The GIF decoder: opening a stream, reading its records (screen and image
// descriptors, colour maps, extensions), decoding LZW image data into the
// caller's rows, and closing.
//
// The C entry points at the end check their record, call the internals and
// store a failure's code in _GifError; the internals return 0 or the code.
#include <pixkit/gif.h>

#include "alloc.h"
#include "gif_decode_state.h"
#include "gif_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pixkit::decode {
namespace {

using detail::Owned;

// An internal step's outcome: kOk or the DEC_ERR_* code of its failure.
using Status = int16_t;
constexpr Status kOk = 0;

using namespace pixkit::format;

constexpr char kSignature[] = "GIF";
constexpr std::size_t kSignatureLength = 3;
constexpr std::size_t kHeaderLength = 6;

// WidthMasks[n] = 2^n - 1: a code is the bit buffer masked with the entry
// of the current code width.
constexpr std::array<uint16_t, MAX_CODE_WIDTH + 1> WidthMasks = [] {
    std::array<uint16_t, MAX_CODE_WIDTH + 1> masks{};
    for (std::size_t n = 0; n < masks.size(); ++n) masks[n] = static_cast<uint16_t>((1u << n) - 1);
    return masks;
}();

// Colour maps are always allocated with room for 256 entries (the ones the
// stream does not bring are zero), so that a map stays large enough for any
// bits-per-pixel field, even when a later image descriptor without a local
// table changes ImageBitsPerPixel and leaves the older map in place.
constexpr std::size_t kColorMapCapacity = 256;

// The bit position of byte k of a chunk held in a uint64_t.
constexpr unsigned ChunkShift(unsigned k) {
    return std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
}

GifDecoderState &StateOf(GifFileInfo *gif) { return *static_cast<GifDecoderState *>(gif->Private); }

// The first 16-bit word of either side's state holds the flags; bit 0 set
// means the encoder opened the record. A missing record is no reader either.
bool OpenedForWrite(const GifFileInfo *gif) {
    if (gif == nullptr || gif->Private == nullptr) return true;
    uint16_t flags = 0;
    std::memcpy(&flags, gif->Private, sizeof flags);
    return (flags & STATE_OPENED_FOR_WRITE) != 0;
}

int16_t Finish(Status status) {
    if (status == kOk) return 1;
    _GifError = status;
    return 0;
}

bool ReadBytes(std::FILE *stream, void *bytes, std::size_t count) {
    return std::fread(bytes, 1, count, stream) == count;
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

// Replaces *map by a new map of 2^bits entries read from the stream, one
// entry per read. A short read leaves the partly filled map attached.
Status ReadColorMap(std::FILE *stream, GifColorEntry *&map, int16_t bits) {
    static_assert(sizeof(GifColorEntry) == 3);
    ReleaseColorMap(map);
    auto *entries = static_cast<GifColorEntry *>(detail::TryAllocate(sizeof(GifColorEntry) * kColorMapCapacity));
    if (entries == nullptr) return DEC_ERR_NO_MEMORY;
    std::memset(entries, 0, sizeof(GifColorEntry) * kColorMapCapacity);
    map = entries;
    const std::size_t count = std::size_t{1} << bits;
    for (std::size_t i = 0; i < count; ++i)
        if (!ReadBytes(stream, &entries[i], sizeof(GifColorEntry))) return DEC_ERR_READ;
    return kOk;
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

// Marks every table code undefined, in PrefixTable and in StringShapes.
void ResetTable(GifDecoderState &state) {
    std::fill(std::begin(state.PrefixTable), std::end(state.PrefixTable), CODE_UNSET);
    std::fill(state.StringShapes + state.EndCodeValue + 1, std::end(state.StringShapes), SHAPE_UNDEFINED);
}

// Sets up the LZW decoding of a new image with the given code size.
void StartImage(GifDecoderState &state, int16_t min_code_size) {
    state.BlockBuffer[0] = 0;
    state.MinCodeSize = min_code_size;
    state.ClearCodeValue = static_cast<int16_t>(1 << min_code_size);
    state.EndCodeValue = static_cast<int16_t>(state.ClearCodeValue + 1);
    state.CodeCounter = static_cast<int16_t>(state.EndCodeValue + 1);
    state.CodeWidth = static_cast<int16_t>(min_code_size + 1);
    state.WidthLimit = static_cast<int16_t>(1 << state.CodeWidth);
    state.StackDepth = 0;
    state.PreviousCode = CODE_UNSET;
    state.BitCount = 0;
    state.BitBuffer = 0;
    ResetTable(state);
    state.DataEnded = false;
    // The literal codes stand for one pixel each: the low 8 bits of the code.
    for (int code = 0; code < state.ClearCodeValue; ++code) {
        state.StringChunks[code] = uint64_t{static_cast<unsigned char>(code)} << ChunkShift(0);
        state.StringShapes[code] = 0;
    }
}

Status ReadImageDesc(GifFileInfo &gif, GifDecoderState &state) {
    // A new descriptor ends whatever image came before, even when it fails.
    state.PixelsLeft = 0;
    state.DataEnded = true;
    state.StackDepth = 0;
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
    if (code_size > MAX_MIN_CODE_SIZE) {
        // Its clear code and first width would not fit the tables: the image
        // cannot be decoded, and nothing of it will be.
        state.MinCodeSize = code_size;
        state.BlockBuffer[0] = 0;
        state.BitCount = 0;
        state.BitBuffer = 0;
        return DEC_ERR_DEFECTIVE_IMAGE;
    }
    StartImage(state, code_size);
    // 65535 x 65535 still fits the unsigned 32-bit count.
    state.PixelsLeft = static_cast<uint32_t>(gif.ImageWidth) * static_cast<uint32_t>(gif.ImageHeight);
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

// Hands back the next raw sub-block of the image data, or nullptr at their
// end. Once the zero-length sub-block has been read nothing more is read as
// image data, so the final skip may be repeated safely.
Status GetCodeNext(GifDecoderState &state, unsigned char **block) {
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

// ------------------------------------------------------------ LZW decoding

// The next data byte, from BlockBuffer or, when it is used up, from the
// next sub-block. The zero-length sub-block here means the data ended
// before the image did.
Status DGifNextByte(GifDecoderState &state, unsigned char *byte) {
    unsigned char *buffer = state.BlockBuffer;
    if (buffer[0] != 0) {
        const unsigned char index = buffer[1];
        *byte = buffer[index];
        buffer[1] = static_cast<unsigned char>(index + 1);
        --buffer[0];
        return kOk;
    }
    if (state.DataEnded) return DEC_ERR_READ;
    if (!ReadBytes(state.Stream, buffer, 1)) return DEC_ERR_READ;
    if (buffer[0] == 0) {
        state.DataEnded = true;
        return DEC_ERR_READ;
    }
    if (!ReadBytes(state.Stream, buffer + 1, buffer[0])) {
        buffer[0] = 0; // what arrived of a cut sub-block is not data
        return DEC_ERR_READ;
    }
    *byte = buffer[1];
    buffer[1] = 2;
    --buffer[0];
    return kOk;
}

// Takes data bytes until BitBuffer holds at least `width` bits.
Status FillBits(GifDecoderState &state, int width) {
    while (state.BitCount < width) {
        unsigned char byte = 0;
        if (Status status = DGifNextByte(state, &byte)) return status;
        state.BitBuffer |= static_cast<uint32_t>(byte) << state.BitCount;
        state.BitCount = static_cast<int16_t>(state.BitCount + 8);
    }
    return kOk;
}

// Counts a code read and widens the codes once the slot 2^width - 1 has
// been named. At width 12 the counter stops at CODE_COUNTER_LIMIT.
inline void CountCode(int &counter, int &width, int &limit) {
    ++counter;
    if (counter > limit) {
        if (width < MAX_CODE_WIDTH) {
            ++width;
            limit <<= 1;
        } else if (counter > CODE_COUNTER_LIMIT) {
            counter = CODE_COUNTER_LIMIT;
        }
    }
}

Status DGifNextCode(GifDecoderState &state, int *code) {
    if (Status status = FillBits(state, state.CodeWidth)) return status;
    *code = static_cast<int>(state.BitBuffer & WidthMasks[state.CodeWidth]);
    state.BitBuffer >>= state.CodeWidth;
    state.BitCount = static_cast<int16_t>(state.BitCount - state.CodeWidth);
    int counter = state.CodeCounter, width = state.CodeWidth, limit = state.WidthLimit;
    CountCode(counter, width, limit);
    state.CodeCounter = static_cast<int16_t>(counter);
    state.CodeWidth = static_cast<int16_t>(width);
    state.WidthLimit = static_cast<int16_t>(limit);
    return kOk;
}

// The first pixel of a code's string: the first byte of the chunk at the
// root of its chunk prefixes.
unsigned char DGifFirstPixelOf(const GifDecoderState &state, int code) {
    for (uint32_t steps = state.StringShapes[code] >> (SHAPE_LENGTH_SHIFT + 3); steps > 0; --steps)
        code = state.StringShapes[code] & 0xFFFF;
    return static_cast<unsigned char>(state.StringChunks[code] >> ChunkShift(0));
}

// The bit input of the decoding loop: a 64-bit accumulator filled straight
// from the current sub-block in BlockBuffer. Only DGifNextByte (through
// FillBits) takes a new sub-block from the stream, so the fast loop never
// reads ahead of the codes it needs beyond the current sub-block; bytes it
// took from BlockBuffer but did not use are given back when it stops, so
// that BitBuffer, BitCount and BlockBuffer read exactly as if every byte had
// been taken one at a time.
struct BitInput {
    uint64_t bits = 0;
    int count = 0; // valid bits in `bits`
    const unsigned char *next = nullptr;
    const unsigned char *end = nullptr;
    const unsigned char *start = nullptr;
    int block_count = 0; // BlockBuffer[0] and [1] when the input was loaded
    int block_index = 0;

    void Load(const GifDecoderState &state) {
        bits = state.BitBuffer;
        count = state.BitCount;
        block_count = state.BlockBuffer[0];
        block_index = state.BlockBuffer[1];
        next = end = start = state.BlockBuffer;
        if (block_count != 0) {
            start = next = state.BlockBuffer + block_index;
            // An index and count that run past the buffer (sub-blocks read
            // out of turn) are left to DGifNextByte, which wraps the index.
            end = next + std::min<int>(block_count, static_cast<int>(BLOCK_BUFFER_SIZE) - block_index);
        }
    }

    void Store(GifDecoderState &state) {
        const int taken = static_cast<int>(next - start);
        const int given_back = std::min(count >> 3, taken);
        count -= given_back * 8;
        const int used = taken - given_back;
        if (block_count != 0) {
            state.BlockBuffer[0] = static_cast<unsigned char>(block_count - used);
            state.BlockBuffer[1] = static_cast<unsigned char>(block_index + used);
        }
        state.BitBuffer = static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
        state.BitCount = static_cast<int16_t>(count);
    }

    // At a sub-block's end: hands the unused bytes back, takes bytes one at
    // a time until `width` bits are there, and starts again from the new
    // sub-block.
    [[gnu::noinline]] Status Refill(GifDecoderState &state, int width) {
        Store(state);
        const Status status = FillBits(state, width);
        Load(state);
        return status;
    }
};

// Defines `slot` as the string of `prefix` followed by the pixel `last`.
// Each table is written with one store of a value built in registers: the
// entry is often read again a few codes later, and a wide read of narrow,
// recent stores would stall. Fails when the string would grow longer than
// any string a table can define.
inline bool DefineString(uint64_t *chunks, uint32_t *shapes, int slot, int prefix, unsigned char last) {
    const uint32_t shape = shapes[prefix];
    const uint32_t length_less1 = (shape >> SHAPE_LENGTH_SHIFT) + 1;
    if (length_less1 >= MAX_STRING_LENGTH) return false;
    const unsigned tail = length_less1 & 7u;
    uint64_t chunk = uint64_t{last} << ChunkShift(tail);
    uint32_t chunk_prefix = static_cast<uint32_t>(prefix);
    if (tail != 0) {
        chunk |= chunks[prefix] & ~(uint64_t{0xFF} << ChunkShift(tail));
        chunk_prefix = shape & 0xFFFF;
    }
    chunks[slot] = chunk;
    shapes[slot] = chunk_prefix | (length_less1 << SHAPE_LENGTH_SHIFT);
    return true;
}

// Writes the string of `code` (whose shape is `shape`) at dst, 8 bytes at a
// time from its last chunk back to its first: up to 7 bytes beyond the
// string's end are overwritten.
inline void WriteString(const uint64_t *chunks, const uint32_t *shapes, uint32_t code, uint32_t shape,
                        unsigned char *__restrict dst) {
    unsigned char *at = dst + ((shape >> SHAPE_LENGTH_SHIFT) & ~7u);
    for (;;) {
        std::memcpy(at, &chunks[code], 8);
        if (at == dst) return;
        at -= 8;
        code = shapes[code] & 0xFFFF;
    }
}

// The caller's bytes that the fast writer may overwrite beyond a string's
// end, for putting back after a failure. `saved` holds the bytes
// out[at .. at + 8) as they were before any write reached them, `at` being
// where the last string written 8 bytes at a time ended; while strings are
// written that way `at` is the count of pixels written, so it is only kept
// once the exact writing has begun.
struct RowTail {
    uint64_t saved = 0;
    uint32_t exact_from = UINT32_MAX; // where the exact writing began

    void Start(const unsigned char *out, uint32_t i, uint32_t count) {
        std::memcpy(&saved, out + i, std::min<uint32_t>(8, count - i));
    }
    // Before a string of `length` pixels is written 8 bytes at a time at
    // out + i, up to 7 bytes beyond its end (out must hold max(length, 8) + 8
    // bytes from i on): moves the window to the string's end. The bytes past
    // the window's old end are read before the write; no earlier write
    // reached them.
    void Advance(const unsigned char *out, uint32_t i, uint32_t length) {
        uint64_t beyond;
        std::memcpy(&beyond, out + i + std::max<uint32_t>(length, 8), sizeof beyond);
        if (length < 8) {
            const unsigned kept = 8 * length, taken = 64 - kept;
            if constexpr (std::endian::native == std::endian::little)
                beyond = (saved >> kept) | (beyond << taken);
            else
                beyond = (saved << kept) | (beyond >> taken);
        }
        saved = beyond;
    }
    // Before a string is written exactly at out + i.
    void ExactWrite(uint32_t i) { exact_from = std::min(exact_from, i); }
    // Puts back the bytes from the i-th on that the window holds.
    void Restore(unsigned char *out, uint32_t i, uint32_t count) const {
        const uint32_t at = std::min(exact_from, i);
        unsigned char bytes[8];
        std::memcpy(bytes, &saved, sizeof bytes);
        for (uint32_t p = i; p < at + 8 && p < count; ++p) out[p] = bytes[p - at];
    }
};

// Decodes `count` pixels into out: first the pixels left over from the last
// request, then the strings of the codes that follow. A string that does
// not fit leaves its remaining pixels on PixelStack for the next request.
Status DGifExpandPixels(GifDecoderState &state, unsigned char *__restrict out, uint32_t count) {
    uint32_t i = 0;
    int depth = state.StackDepth;
    while (depth > 0 && i < count) out[i++] = state.PixelStack[--depth];
    state.StackDepth = static_cast<int16_t>(depth);
    if (i == count) return kOk;

    // The bit input lives in locals in the loop, its fields only around
    // the slow refill.
    BitInput input;
    input.Load(state);
    uint64_t bits = input.bits;
    int bit_count = input.count;
    const unsigned char *next = input.next, *stop = input.end;
    int counter = state.CodeCounter, width = state.CodeWidth, limit = state.WidthLimit;
    int previous = state.PreviousCode;
    // The first pixel of the previous code's string, for the code that
    // defines itself.
    unsigned char previous_first = previous == CODE_UNSET ? 0 : DGifFirstPixelOf(state, previous);
    const int clear = state.ClearCodeValue, end = state.EndCodeValue;
    uint64_t *const chunks = state.StringChunks;
    uint32_t *const shapes = state.StringShapes;
    int16_t *const prefixes = state.PrefixTable;
    unsigned char *const suffixes = state.SuffixTable;
    Status status = kOk;
    // Strings are written 8 bytes at a time while at least 8 bytes of the
    // row are left after them (and 16 in all), then exactly: the bytes past
    // the last pixel keep the caller's values, also after a failure and when
    // the end code stands in for the last pixel.
    RowTail tail;
    tail.Start(out, i, count);

    while (i < count) {
        // Within a sub-block the accumulator is filled 7 bytes at a time
        // (it then holds 56 to 63 bits); near the sub-block's end byte by
        // byte, and across it through the slow refill.
        if (bit_count < width) {
            if (stop - next >= 8) {
                uint64_t word;
                std::memcpy(&word, next, sizeof word);
                if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
                bits |= word << bit_count;
                next += (63 - bit_count) >> 3;
                bit_count |= 56;
            } else {
                while (bit_count <= 56 && next < stop) {
                    bits |= static_cast<uint64_t>(*next++) << bit_count;
                    bit_count += 8;
                }
                if (bit_count < width) {
                    input.bits = bits, input.count = bit_count, input.next = next;
                    status = input.Refill(state, width);
                    bits = input.bits, bit_count = input.count, next = input.next, stop = input.end;
                    if (status != kOk) break;
                }
            }
        }
        const int code = static_cast<int>(bits & static_cast<unsigned>(limit - 1));
        bits >>= width;
        bit_count -= width;
        CountCode(counter, width, limit);
        const int slot = counter - 2; // the slot this code's entry goes to

        if (static_cast<unsigned>(code - clear) <= 1) {
            if (code == clear) {
                ResetTable(state);
                counter = end + 1;
                width = state.MinCodeSize + 1;
                limit = 1 << width;
                previous = CODE_UNSET;
                continue;
            }
            // The end code: only the image's very last pixel may go missing.
            if (i == count - 1 && state.PixelsLeft == 0) {
                ++i;
                break;
            }
            status = DEC_ERR_EARLY_EOF;
            break;
        }
        // The slot gets the previous string plus this string's first pixel.
        // Past the table's end, codes are decoded and define nothing.
        bool defines = previous != CODE_UNSET && slot <= MAX_TABLE_CODE;
        uint32_t shape = shapes[code];
        if (shape == SHAPE_UNDEFINED) {
            // A table code must be defined, or be the very slot it defines
            // (literal codes always are): then its string is the previous
            // string followed by that string's own first pixel.
            if (code != slot || !defines || !DefineString(chunks, shapes, slot, previous, previous_first)) {
                status = DEC_ERR_DEFECTIVE_IMAGE;
                break;
            }
            prefixes[slot] = static_cast<int16_t>(previous);
            suffixes[slot] = previous_first;
            shape = shapes[code];
            defines = false; // done
        }

        const uint32_t length_less1 = shape >> SHAPE_LENGTH_SHIFT;
        unsigned char *const at = out + i;
        unsigned char first;
        if (count - i > (length_less1 | 7u) + 8) {
            tail.Advance(out, i, length_less1 + 1);
            WriteString(chunks, shapes, static_cast<uint32_t>(code), shape, at); // the overrun stays within the row
            i += length_less1 + 1;
            first = at[0];
        } else {
            tail.ExactWrite(i);
            unsigned char expanded[MAX_STRING_LENGTH + 8];
            WriteString(chunks, shapes, static_cast<uint32_t>(code), shape, expanded);
            const uint32_t length = length_less1 + 1;
            const uint32_t fits = std::min(length, count - i);
            std::memcpy(at, expanded, fits);
            i += fits;
            for (uint32_t j = length; j > fits;) state.PixelStack[depth++] = expanded[--j];
            first = expanded[0];
        }
        if (defines) {
            if (!DefineString(chunks, shapes, slot, previous, first)) {
                status = DEC_ERR_DEFECTIVE_IMAGE;
                break;
            }
            prefixes[slot] = static_cast<int16_t>(previous);
            suffixes[slot] = first;
        }
        previous_first = first;
        previous = code;
    }

    if (status != kOk) tail.Restore(out, i, count);
    input.bits = bits, input.count = bit_count, input.next = next;
    input.Store(state);
    state.CodeCounter = static_cast<int16_t>(counter);
    state.CodeWidth = static_cast<int16_t>(width);
    state.WidthLimit = static_cast<int16_t>(limit);
    state.PreviousCode = static_cast<int16_t>(previous);
    state.StackDepth = static_cast<int16_t>(depth);
    return status;
}

// Hands `length` pixels of the image to the caller; after the image's last
// pixel the rest of its data are skipped.
Status ReadPixels(GifDecoderState &state, unsigned char *out, int32_t length) {
    // A negative length is refused; a request beyond the image's end fails
    // before anything is decoded and leaves no pixels to ask for.
    if (length < 0) return DEC_ERR_TOO_MANY_PIXELS;
    if (static_cast<uint32_t>(length) > state.PixelsLeft) {
        state.PixelsLeft = 0;
        return DEC_ERR_TOO_MANY_PIXELS;
    }
    state.PixelsLeft -= static_cast<uint32_t>(length);
    if (Status status = DGifExpandPixels(state, out, static_cast<uint32_t>(length))) return status;
    if (state.PixelsLeft == 0) return SkipImageData(state);
    return kOk;
}

Status GetLZCode(GifDecoderState &state, int16_t *code) {
    if (state.MinCodeSize > MAX_MIN_CODE_SIZE) return DEC_ERR_DEFECTIVE_IMAGE;
    int next = 0;
    if (Status status = DGifNextCode(state, &next)) return status;
    *code = static_cast<int16_t>(next);
    if (next == state.EndCodeValue) {
        if (Status status = SkipImageData(state)) return status;
        *code = -1;
    } else if (next == state.ClearCodeValue) {
        state.CodeCounter = static_cast<int16_t>(state.EndCodeValue + 1);
        state.CodeWidth = static_cast<int16_t>(state.MinCodeSize + 1);
        state.WidthLimit = static_cast<int16_t>(1 << state.CodeWidth);
    }
    return kOk;
}

// ------------------------------------------------------------ opening

struct StreamCloser {
    std::FILE *stream;
    ~StreamCloser() {
        if (stream != nullptr) std::fclose(stream);
    }
};

GifFileInfo *OpenOnHandle(int16_t handle) {
    // The state holds the stream's buffer, so it comes before the stream.
    Owned<GifFileInfo> gif(detail::TryNew<GifFileInfo>());
    Owned<GifDecoderState> state(gif ? detail::TryNew<GifDecoderState>() : nullptr);
    if (!state) {
        ::close(handle);
        _GifError = DEC_ERR_NO_MEMORY;
        return nullptr;
    }
    std::FILE *stream = ::fdopen(handle, "rb");
    if (stream == nullptr) {
        ::close(handle);
        _GifError = DEC_ERR_OPEN;
        return nullptr;
    }
    // Declared after the state: on failure the stream closes first, while
    // its buffer still exists.
    StreamCloser closer{stream};
    if (std::setvbuf(stream, state->StreamBuffer, _IOFBF, STREAM_BUFFER_SIZE) != 0) {
        _GifError = DEC_ERR_OPEN;
        return nullptr;
    }
    state->Stream = stream;
    state->Handle = handle;
    state->StateFlags = 0;
    // Until the first image there are no data: the decoding state is valid
    // but every code request finds the data ended.
    StartImage(*state, 2);
    state->DataEnded = true;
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

} // namespace
} // namespace pixkit::decode

// ------------------------------------------------------------ entry points

using namespace pixkit::decode;

extern "C" {

GifFileInfo *DGifOpenFileName(const char *FileName) {
    const int handle = FileName ? ::open(FileName, O_RDONLY | O_CLOEXEC) : -1;
    if (handle < 0 || handle > INT16_MAX) {
        if (handle >= 0) ::close(handle);
        _GifError = DEC_ERR_OPEN;
        return nullptr;
    }
    return OpenOnHandle(static_cast<int16_t>(handle));
}

GifFileInfo *DGifOpenFileHandle(int16_t FileHandle) { return OpenOnHandle(FileHandle); }

int16_t DGifGetScreenDesc(GifFileInfo *GifFile) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(ReadScreenDesc(*GifFile, StateOf(GifFile)));
}

int16_t DGifGetRecordType(GifFileInfo *GifFile, GifRecordKind *Kind) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    unsigned char introducer = 0;
    if (!ReadBytes(StateOf(GifFile).Stream, &introducer, 1)) return Finish(DEC_ERR_READ);
    switch (introducer) {
    case kImageIntroducer: *Kind = RECORD_IMAGE_DESC; return 1;
    case kExtensionIntroducer: *Kind = RECORD_EXTENSION; return 1;
    case kTrailer: *Kind = RECORD_TERMINATE; return 1;
    default: *Kind = RECORD_UNDEFINED; return Finish(DEC_ERR_BAD_RECORD);
    }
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
    *CodeSize = state.MinCodeSize;
    return Finish(GetCodeNext(state, CodeBlock));
}

int16_t DGifGetCodeNext(GifFileInfo *GifFile, unsigned char **CodeBlock) {
    if (OpenedForWrite(GifFile)) return Finish(DEC_ERR_NOT_FOR_READ);
    return Finish(GetCodeNext(StateOf(GifFile), CodeBlock));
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
