// The GIF encoder: record-level writing (signature, descriptors, colour
// maps, extensions, raw code blocks, trailer) and the LZW compression of
// pixels into 255-byte data sub-blocks.
//
// The entry points (EGif...) check their record, do the work and store the
// failure code in _GifError. The compressed bytes are fully determined: the
// string choice, the code widths, the table reset at 4095 and the sub-block
// packing below give the same bytes however the pixels are handed over.
#include <pixkit/gif.h>

#include "alloc.h"
#include "gif_encode_state.h"
#include "gif_format.h"
#include "gif_hash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using pixkit::detail::Owned;
using pixkit::detail::TryAllocate;
using pixkit::detail::TryNew;

using namespace pixkit::format;

constexpr int16_t kMaxCodeSize = 8;
constexpr int16_t kMinCodeSizeFloor = 2;          // LZW minimum code size is at least 2
constexpr int32_t kMaxDimension = 0xFFFF;         // 16-bit fields of the stream

// The signature written whole by every open: "GIF" and the version that
// EGifSetGifVersion set last. Process-wide.
char g_signature[7] = "GIF87a";

// The flags word that begins both the encoder's and the decoder's state.
uint16_t StateFlagsOf(const GifFileInfo *gif) {
    if (!gif || !gif->Private) return 0;
    uint16_t flags;
    std::memcpy(&flags, gif->Private, sizeof flags);
    return flags;
}

// The encoder state of a record opened for writing, else nullptr with
// ENC_ERR_NOT_FOR_WRITE stored.
GifEncoderState *WriterOf(GifFileInfo *gif) {
    if (!(StateFlagsOf(gif) & ENC_STATE_WRITING)) {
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

// Writes a map's entries from the caller's array, one entry per write.
bool WriteColorMap(GifEncoderState &state, const GifColorEntry *map, int16_t bits) {
    for (int i = 0; i < (1 << bits); ++i) {
        const unsigned char entry[3] = {map[i].Red, map[i].Green, map[i].Blue};
        if (!Write(state, entry, sizeof entry)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- sub-blocks

// Writes a sub-block of 255 data bytes (256 bytes with its length byte).
[[gnu::noinline]] bool WriteFullSubBlock(std::FILE *stream, unsigned char *block) {
    block[0] = kSubBlockMax;
    if (std::fwrite(block, 1, 256, stream) != 256) {
        _GifError = ENC_ERR_WRITE;
        return false;
    }
    return true;
}

// EGifStoreByte for CODE_FLUSH: writes the sub-block being filled, if any,
// then the zero-length sub-block that ends the image data.
bool EGifStoreFlush(std::FILE *stream, unsigned char *block) {
    if (block[0] != 0) {
        const std::size_t count = std::size_t{block[0]} + 1;
        if (std::fwrite(block, 1, count, stream) != count) return Fail(ENC_ERR_WRITE);
    }
    block[0] = 0;
    if (std::fwrite(block, 1, 1, stream) != 1) return Fail(ENC_ERR_WRITE);
    return true;
}

// ------------------------------------------------------------------ LZW codes

// The LZW fields of a GifEncoderState, copied into locals for the length of
// one call so that the per-pixel loop works in registers; Save() puts them
// back. The sub-block buffer and the stream stay in the state.
struct LzwWriter {
    explicit LzwWriter(const GifEncoderState &s)
        : bit_buffer(s.BitBuffer), bit_count(static_cast<uint32_t>(s.BitCount)),
          code_width(static_cast<uint32_t>(s.CodeWidth)), width_limit(static_cast<uint32_t>(s.WidthLimit)),
          next_code(static_cast<uint32_t>(s.NextCode)), block_length(s.BlockBuffer[0]) {}

    void Save(GifEncoderState &s) const {
        s.BitBuffer = bit_buffer;
        s.BitCount = static_cast<int16_t>(bit_count);
        s.CodeWidth = static_cast<int16_t>(code_width);
        s.WidthLimit = static_cast<int16_t>(width_limit);
        s.NextCode = static_cast<int16_t>(next_code);
        s.BlockBuffer[0] = static_cast<unsigned char>(block_length);
    }

    // EGifStoreByte for a data byte: a full sub-block is written when the
    // 256th byte arrives; when that write fails the byte is dropped.
    bool StoreByte(GifEncoderState &s, uint32_t value) {
        if (block_length == kSubBlockMax) {
            if (!WriteFullSubBlock(s.Stream.get(), s.BlockBuffer)) return false;
            block_length = 0;
        }
        s.BlockBuffer[++block_length] = static_cast<unsigned char>(value);
        return true;
    }

    // EGifEmitCode for a real code: packs it at the current width, stores
    // the whole bytes, and widens the code once NextCode reached the limit.
    bool Emit(GifEncoderState &s, uint32_t code) {
        bool ok = true;
        bit_buffer |= code << bit_count;
        bit_count += code_width;
        if (block_length + 2 <= kSubBlockMax) {
            // Room for both bytes a code can complete (at most 7 + 12 bits
            // are pending): store two, keep the count of the whole ones.
            const uint32_t whole = bit_count >> 3;
            s.BlockBuffer[block_length + 1] = static_cast<unsigned char>(bit_buffer);
            s.BlockBuffer[block_length + 2] = static_cast<unsigned char>(bit_buffer >> 8);
            block_length += whole;
            bit_buffer = static_cast<uint32_t>(uint64_t{bit_buffer} >> (8 * whole));
            bit_count &= 7;
        } else {
            for (; bit_count >= 8; bit_count -= 8, bit_buffer >>= 8) ok &= StoreByte(s, bit_buffer & 0xFF);
        }
        if (next_code >= width_limit && code <= CODE_TABLE_FULL) {
            ++code_width;
            width_limit = 1u << code_width;
        }
        return ok;
    }

    // EGifEmitCode for CODE_FLUSH: the last partial byte whole (its unused
    // high bits 0), then the pending sub-block and the zero-length one.
    bool Flush(GifEncoderState &s) {
        bool ok = true;
        for (; bit_count > 0; bit_count = bit_count > 8 ? bit_count - 8 : 0, bit_buffer >>= 8)
            ok &= StoreByte(s, bit_buffer & 0xFF);
        s.BlockBuffer[0] = static_cast<unsigned char>(block_length);
        ok &= EGifStoreFlush(s.Stream.get(), s.BlockBuffer);
        block_length = s.BlockBuffer[0];
        return ok;
    }

    uint32_t bit_buffer;
    uint32_t bit_count;
    uint32_t code_width;
    uint32_t width_limit;
    uint32_t next_code;
    uint32_t block_length;
};

// Packs count codes that the pixel loops collected into w; the first was
// written when NextCode was first_next, and each one after it one code
// later (every code but a clear code enters a string). Each code goes in at
// the width it has when written, exactly as w.Emit would put it. Stops at
// the first code whose bytes could not be stored, as writing the codes one
// by one would.
[[gnu::noinline]] bool PackCodes(LzwWriter &w, GifEncoderState &state, const uint16_t *codes, std::size_t count,
                                 uint32_t first_next) {
    uint64_t bits = w.bit_buffer;
    uint32_t bit_count = w.bit_count;
    uint32_t width = w.code_width;
    uint32_t limit = w.width_limit;
    uint32_t length = w.block_length;
    uint32_t next_code = first_next;
    unsigned char *const block = state.BlockBuffer;
    for (const uint16_t *code = codes, *const end = codes + count; code != end; ++code, ++next_code) {
        if (length > kSubBlockMax - 8) [[unlikely]] {
            // Near the end of the sub-block: the exact way, byte by byte.
            w.bit_buffer = static_cast<uint32_t>(bits);
            w.bit_count = bit_count;
            w.code_width = width;
            w.width_limit = limit;
            w.block_length = length;
            w.next_code = next_code;
            if (!w.Emit(state, *code)) return false;
            bits = w.bit_buffer;
            bit_count = w.bit_count;
            width = w.code_width;
            limit = w.width_limit;
            length = w.block_length;
            continue;
        }
        bits |= uint64_t{*code} << bit_count;
        bit_count += width;
        // Eight bytes stored, the whole ones among them kept: at most 7 + 12
        // bits are pending, and the bytes past them are stored over later.
        std::memcpy(block + length + 1, &bits, sizeof bits);
        length += bit_count >> 3;
        bits >>= bit_count & ~7u;
        bit_count &= 7;
        if (next_code >= limit) [[unlikely]] { // a batch holds no code above 4095
            ++width;
            limit <<= 1;
        }
    }
    w.bit_buffer = static_cast<uint32_t>(bits);
    w.bit_count = bit_count;
    w.code_width = width;
    w.width_limit = limit;
    w.block_length = length;
    return true;
}

// Starts a new generation of codes: NextCode, width and table as after a
// clear code.
void ResetCodes(LzwWriter &w, GifEncoderState &state) {
    w.next_code = static_cast<uint32_t>(state.EndCodeValue) + 1;
    w.code_width = static_cast<uint32_t>(state.MinCodeSize) + 1;
    w.width_limit = 1u << w.code_width;
    _ClearHashTable(state.CodeTable.get());
    state.LastChildStale = true;
}

// Writes the current string's code, the end code and the remaining bits.
bool FinishImageData(LzwWriter &w, GifEncoderState &state, bool has_current) {
    bool ok = true;
    if (has_current) ok &= w.Emit(state, static_cast<uint32_t>(state.CurrentCode));
    ok &= w.Emit(state, static_cast<uint32_t>(state.EndCodeValue));
    ok &= w.Flush(state);
    return ok;
}

// Writes the code-size byte and queues the first clear code. An image of no
// pixels is finished at once (clear code, end code, zero-length sub-block),
// so that its data are complete although no pixel call will ever come.
void EGifStartImageData(GifFileInfo &gif, GifEncoderState &state) {
    int16_t code_size = gif.ImageColorMap ? gif.ImageBitsPerPixel : gif.ScreenBitsPerPixel;
    if (code_size < kMinCodeSizeFloor) code_size = kMinCodeSizeFloor;
    WriteByte(state, static_cast<unsigned char>(code_size));

    state.BlockBuffer[0] = 0;
    state.MinCodeSize = code_size;
    state.ClearCodeValue = static_cast<int16_t>(1 << code_size);
    state.EndCodeValue = static_cast<int16_t>(state.ClearCodeValue + 1);
    state.CurrentCode = CODE_NONE;
    state.BitCount = 0;
    state.BitBuffer = 0;
    state.PixelLoop = 0;

    LzwWriter w(state);
    ResetCodes(w, state);
    w.Emit(state, static_cast<uint32_t>(state.ClearCodeValue));
    if (state.PixelsLeft == 0) FinishImageData(w, state, false);
    w.Save(state);
}

// ------------------------------------------------------------ pixel loops

// The strings' side of the pixel loops: the string matched so far, the code
// of the next new string and the codes written and not yet packed. Each
// loop form below takes pixels from next on, and stops at end or right
// after the string that takes code 4095 was entered (NextCode is then
// 4096): a clear code follows, and the entry goes with the table. That
// stands for "no entry when NextCode is 4095", with the same bytes.
struct LzwStrings {
    GifHashTable *table;  // CodeTable
    uint32_t *last_child; // the state's LastChild
    uint32_t current;     // code of the string matched so far
    uint32_t next_code;   // NextCode
    uint16_t *out;        // where the next code written goes
    uint32_t lookups = 0; // table lookups of the cached loop (the cache missed)
};

// The plain form, one pixel at a time through the table's own functions.
const unsigned char *CodePlainly(LzwStrings &s, const unsigned char *next, const unsigned char *end) {
    while (next != end) {
        const uint32_t pixel = *next++;
        const uint32_t key = (s.current << 8) | pixel;
        const int16_t code = _ExistsHashTable(s.table, key);
        if (code >= 0) {
            s.current = static_cast<uint32_t>(code);
            continue;
        }
        *s.out++ = static_cast<uint16_t>(s.current);
        _InsertHashTable(s.table, key, static_cast<int16_t>(s.next_code));
        s.current = pixel;
        if (++s.next_code > CODE_TABLE_FULL) break;
    }
    return next;
}

// The form for pictures whose strings mostly go on (large areas of one
// colour, long repeats): the string that last followed the current one is
// checked first, one load indexed by the current code, and only when its
// pixel differs is the table looked up. When the cache keeps hitting, the
// branch is predicted and a pixel costs little more than that load.
[[gnu::noinline]] const unsigned char *CodeWithLastChild(LzwStrings &s, const unsigned char *next,
                                                         const unsigned char *end) {
    uint32_t *const slots = s.table->Slots;
    uint32_t *const last_child = s.last_child;
    uint32_t current = s.current;
    uint32_t next_code = s.next_code;
    uint16_t *out = s.out;
    uint32_t lookups = s.lookups;
    while (next != end) {
        const uint32_t pixel = *next++;
        const uint32_t cached = last_child[current];
        if ((cached >> 16) == pixel) {
            current = cached & 0xFFFF;
            continue;
        }
        ++lookups;
        const uint32_t key = (current << 8) | pixel;
        const uint32_t slot = _ProbeHashTable(s.table, key);
        const uint32_t held = slots[slot];
        if ((held >> GifHashTable::kKeyShift) == key) { // the string goes on
            const uint32_t code = held & GifHashTable::kCodeMask;
            last_child[current] = (pixel << 16) | code;
            current = code;
            continue;
        }
        *out++ = static_cast<uint16_t>(current);
        last_child[current] = (pixel << 16) | next_code;
        slots[slot] = _HashEntry(key, static_cast<int16_t>(next_code));
        current = pixel;
        if (++next_code > CODE_TABLE_FULL) break;
    }
    s.current = current;
    s.next_code = next_code;
    s.out = out;
    s.lookups = lookups;
    return next;
}

// The form for pictures where a string ends now and then (dithered
// pictures of few colours): a plain lookup whose branch is mostly predicted.
// After a hit the next home slot comes straight from the found slot's bits
// (for code c, _HashSlot(c << 8 | pixel) is ((c << 8) ^ (c >> 4) ^ pixel)
// & 0x1FFF), which keeps the chain from one lookup to the next short.
[[gnu::noinline]] const unsigned char *CodeWithTable(LzwStrings &s, const unsigned char *next,
                                                     const unsigned char *end) {
    uint32_t *const slots = s.table->Slots;
    uint32_t current = s.current;
    uint32_t next_code = s.next_code;
    uint16_t *out = s.out;
    uint32_t base = (current << 8) ^ (current >> 4);
    while (next != end) {
        const uint32_t pixel = *next++;
        const uint32_t key = (current << 8) | pixel;
        uint32_t slot = (base ^ pixel) & GifHashTable::kSlotMask;
        uint32_t held = slots[slot];
        while ((held >> GifHashTable::kKeyShift) != key) {
            if ((held >> GifHashTable::kKeyShift) == GifHashTable::kEmptyKey) goto new_string;
            slot = (slot + 1) & GifHashTable::kSlotMask;
            held = slots[slot];
        }
        current = held & GifHashTable::kCodeMask; // the string goes on
        base = (held << 8) ^ ((held >> 4) & 0xFF);
        continue;

    new_string:
        *out++ = static_cast<uint16_t>(current);
        slots[slot] = _HashEntry(key, static_cast<int16_t>(next_code));
        current = pixel;
        base = (pixel << 8) ^ (pixel >> 4);
        if (++next_code > CODE_TABLE_FULL) break;
    }
    s.current = current;
    s.next_code = next_code;
    s.out = out;
    return next;
}

// Selections of the branch-free form, without a jump: whether a string goes
// on cannot be predicted in a photograph, and compilers tend to turn such
// selections into jumps. When held_key equals key: code becomes current,
// held becomes entry (the slot keeps its value) and after_hit becomes slot;
// otherwise miss becomes 1.
struct LookupOutcome {
    uint32_t current; // code of the string matched after this pixel
    uint32_t entry;   // value the looked-up slot is given
    uint32_t miss;    // 1 when a code is written, else 0
    uint32_t slot;    // home slot of the next key
};
inline void SelectOnHit(uint32_t held_key, uint32_t key, uint32_t code, uint32_t held, uint32_t after_hit,
                        LookupOutcome &o) {
#if defined(__x86_64__) || defined(__i386__)
    asm("cmpl %[key], %[held_key]\n\t"
        "cmove %[code], %[current]\n\t"
        "cmove %[held], %[entry]\n\t"
        "cmove %[after_hit], %[slot]\n\t"
        "setne %b[miss]"
        : [current] "+r"(o.current), [entry] "+r"(o.entry), [miss] "+q"(o.miss), [slot] "+r"(o.slot)
        : [held_key] "r"(held_key), [key] "r"(key), [code] "r"(code), [held] "r"(held), [after_hit] "r"(after_hit)
        : "cc");
#else
    const bool hit = held_key == key;
    o.current = hit ? code : o.current;
    o.entry = hit ? held : o.entry;
    o.slot = hit ? after_hit : o.slot;
    o.miss = hit ? 0 : 1;
#endif
}

// The form for photographs, where about one pixel in three ends a string:
// both outcomes of a lookup are taken without a branch. The code is always
// stored into the batch, which grows only on a miss; the looked-up slot is
// always written, with its own value on a hit; the next current code is
// selected. Only a probe past the home slot branches. Stops one pixel
// before end (each step reads the pixel after its own).
[[gnu::noinline]] const unsigned char *CodeBranchFree(LzwStrings &s, const unsigned char *next,
                                                      const unsigned char *end) {
    uint32_t *const slots = s.table->Slots;
    uint32_t current = s.current;
    uint32_t next_code = s.next_code;
    uint16_t *out = s.out;
    uint32_t pixel = *next++;
    uint32_t key = (current << 8) | pixel;
    uint32_t slot = _HashSlot(key);
    while (next != end) {
        uint32_t held = slots[slot];
        const uint32_t following = *next;
        // The next home slot after a miss, from the pixel.
        uint32_t after_miss = _HashSlot((pixel << 8) | following);
        LookupOutcome o;
        for (;;) {
            o = {pixel, _HashEntry(key, static_cast<int16_t>(next_code)), 0, after_miss};
            // After a hit the next home slot comes straight from the found
            // slot's bits, which keeps the chain from one lookup to the next short.
            const uint32_t after_hit = ((held << 8) ^ ((held >> 4) & 0xFF) ^ following) & GifHashTable::kSlotMask;
            SelectOnHit(held >> GifHashTable::kKeyShift, key, held & GifHashTable::kCodeMask, held, after_hit, o);
            // Neither the key nor an empty slot: probe on. (On a hit the
            // test sees all ones.)
            if ((held | (o.miss - 1)) >= (GifHashTable::kEmptyKey << GifHashTable::kKeyShift)) [[likely]]
                break;
            slot = (slot + 1) & GifHashTable::kSlotMask;
            held = slots[slot];
        }
        ++next;
        *out = static_cast<uint16_t>(current);
        out += o.miss;
        slots[slot] = o.entry;
        next_code += o.miss;
        current = o.current;
        pixel = following;
        key = (current << 8) | following;
        slot = o.slot;
        if (next_code > CODE_TABLE_FULL) [[unlikely]]
            break;
    }
    s.current = current;
    s.next_code = next_code;
    s.out = out;
    return next - 1; // the pixel not yet coded
}

// Codes written by the pixel loops wait in a batch until a generation of
// codes ends or the call does. A generation writes at most 4096 - 6 codes
// (NextCode runs from EndCodeValue + 1, at least 6, to 4096) and a clear
// code.
constexpr std::size_t kCodeBatch = 4096;

// The pixel loop's forms, and the choice for the next call from one call's
// figures: fewer than 1 pixel in 32 wrote a code, the cached form (kept
// while at most 1 pixel in 8 needs the table); fewer than 1 in 8, the plain
// table form; more, the branch-free form. Calls of fewer pixels keep the
// current choice.
enum : uint8_t { LOOP_BRANCH_FREE, LOOP_TABLE, LOOP_LAST_CHILD };
constexpr std::size_t kChoiceMinPixels = 64;

uint8_t ChoosePixelLoop(uint8_t used, std::size_t pixels, std::size_t codes, std::size_t lookups) {
    if (pixels < kChoiceMinPixels) return used;
    if (used == LOOP_LAST_CHILD && lookups * 8 <= pixels) return LOOP_LAST_CHILD;
    if (codes * 32 < pixels) return LOOP_LAST_CHILD;
    return codes * 8 < pixels ? LOOP_TABLE : LOOP_BRANCH_FREE;
}

// Compresses count (>= 1) pixels, already masked, into the current image.
// The loops above do the work; this keeps the batch of codes, starts a new
// generation of codes when the table is full and finishes the image.
int16_t EGifEncodePixels(GifEncoderState &state, const unsigned char *pixels, std::size_t count) {
    const unsigned char *next = pixels;
    const unsigned char *const end = pixels + count;
    uint16_t codes[kCodeBatch];
    LzwStrings s{state.CodeTable.get(), state.LastChild, static_cast<uint32_t>(state.CurrentCode),
                 static_cast<uint32_t>(state.NextCode), codes};
    if (s.current == CODE_NONE) s.current = *next++;
    LzwWriter w(state);
    uint32_t batch_next = s.next_code; // NextCode when codes[0] was written
    std::size_t written = 0;           // codes of this call in batches already packed
    const uint8_t form = state.PixelLoop;
    bool ok = true;
    while (next != end) {
        if (end - next == 1) {
            next = CodePlainly(s, next, end);
        } else if (form == LOOP_TABLE) {
            next = CodeWithTable(s, next, end);
        } else if (form == LOOP_LAST_CHILD) {
            if (state.LastChildStale) {
                std::memset(state.LastChild, 0xFF, sizeof state.LastChild);
                state.LastChildStale = false;
            }
            next = CodeWithLastChild(s, next, end);
        } else {
            next = CodeBranchFree(s, next, end);
        }
        if (s.next_code > CODE_TABLE_FULL) { // table full: a clear code, a new generation
            *s.out++ = static_cast<uint16_t>(state.ClearCodeValue);
            written += static_cast<std::size_t>(s.out - codes);
            if (!(ok = PackCodes(w, state, codes, static_cast<std::size_t>(s.out - codes), batch_next))) break;
            ResetCodes(w, state);
            s.next_code = batch_next = w.next_code;
            s.out = codes;
        }
    }
    if (ok) ok = PackCodes(w, state, codes, static_cast<std::size_t>(s.out - codes), batch_next);
    written += static_cast<std::size_t>(s.out - codes);
    w.next_code = s.next_code;
    w.Save(state);
    if (!ok) return Fail(ENC_ERR_DISK_FULL); // a sub-block write failed; CurrentCode stays as it was
    state.CurrentCode = static_cast<int16_t>(s.current);
    state.PixelLoop = ChoosePixelLoop(form, count, written, s.lookups);
    if (state.PixelsLeft == 0) { // a writer of its own, so that the loop's stays in registers
        LzwWriter finish(state);
        ok = FinishImageData(finish, state, true);
        finish.Save(state);
    }
    return ok ? 1 : Fail(ENC_ERR_DISK_FULL);
}

// The checks common to EGifPutLine and EGifPutPixel: an image must be open
// and still lack at least count pixels. A call for more pixels than are left
// lowers PixelsLeft below 0 (once: a refused image stays refused), which
// blocks the next image descriptor.
bool TakePixels(GifEncoderState &state, int64_t count) {
    if (!(state.StateFlags & ENC_STATE_IMAGE_SET) || count < 0) {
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
    state->CodeTable = _InitHashTable();
    if (!state->CodeTable) return give_up(ENC_ERR_NO_MEMORY);

    // POSIX has no text mode to switch off: every handle is binary.
    std::FILE *stream = ::fdopen(handle, "wb");
    if (!stream) return give_up(ENC_ERR_OPEN);
    state->Stream.reset(stream); // from here on, closing the stream closes the handle
    std::setvbuf(stream, reinterpret_cast<char *>(state->StreamBuffer), _IOFBF,
                 sizeof state->StreamBuffer);
    state->Handle = static_cast<int16_t>(handle);
    state->StateFlags = ENC_STATE_WRITING;

    if (!Write(*state, g_signature, std::strlen(g_signature))) {
        _GifError = ENC_ERR_WRITE;
        return nullptr; // the state's stream closes the handle
    }
    info->Private = state.release();
    _GifError = 0;
    return info.release();
}

} // namespace

// ------------------------------------------------------------ entry points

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
    if (StateFlagsOf(GifFile) & ENC_STATE_SCREEN_SET) return Fail(ENC_ERR_SCREEN_SET);
    GifEncoderState *state = WriterOf(GifFile);
    if (!state) return 0;
    // Values the descriptor's fields cannot carry are refused before
    // anything is stored or written.
    if (!ValidDimension(Width) || !ValidDimension(Height) || !ValidBits(ColorRes) ||
        !ValidBits(BitsPerPixel))
        return Fail(ENC_ERR_WRITE);
    GifColorMapCopy copy;
    if (ColorMap && !(copy = CopyColorMap(ColorMap, BitsPerPixel))) return Fail(ENC_ERR_NO_MEMORY);

    GifFile->ScreenWidth = Width;
    GifFile->ScreenHeight = Height;
    GifFile->ColorResolution = ColorRes;
    GifFile->ScreenBitsPerPixel = BitsPerPixel;
    GifFile->BackgroundColor = BackGround;
    if (copy) {
        state->ScreenMapCopy = std::move(copy);
        GifFile->ScreenColorMap = state->ScreenMapCopy.get();
    }

    EGifWriteWord(*state, Width);
    EGifWriteWord(*state, Height);
    const unsigned char fields[3] = {
        static_cast<unsigned char>((ColorMap ? kColorMapFlag : 0) | ((ColorRes - 1) << 4) |
                                   (BitsPerPixel - 1)),
        static_cast<unsigned char>(BackGround & 0xFF),
        0, // pixel aspect ratio
    };
    Write(*state, fields, sizeof fields);
    if (ColorMap && !WriteColorMap(*state, ColorMap, BitsPerPixel)) return Fail(ENC_ERR_WRITE);

    state->StateFlags |= ENC_STATE_SCREEN_SET;
    return 1;
}

extern "C" int16_t EGifPutImageDesc(GifFileInfo *GifFile, int32_t Left, int32_t Top, int32_t Width,
                                    int32_t Height, int16_t Interlace, int16_t BitsPerPixel,
                                    const GifColorEntry *ColorMap) {
    constexpr uint16_t kWritingImage = ENC_STATE_WRITING | ENC_STATE_IMAGE_SET;
    if ((StateFlagsOf(GifFile) & kWritingImage) == kWritingImage &&
        static_cast<GifEncoderState *>(GifFile->Private)->PixelsLeft < 0)
        return Fail(ENC_ERR_IMAGE_ACTIVE);
    GifEncoderState *state = WriterOf(GifFile);
    if (!state) return 0;
    if (!ValidDimension(Left) || !ValidDimension(Top) || !ValidDimension(Width) ||
        !ValidDimension(Height) || !ValidBits(BitsPerPixel))
        return Fail(ENC_ERR_WRITE);
    GifColorMapCopy copy;
    if (ColorMap && !(copy = CopyColorMap(ColorMap, BitsPerPixel))) return Fail(ENC_ERR_NO_MEMORY);

    GifFile->ImageLeft = Left;
    GifFile->ImageTop = Top;
    GifFile->ImageWidth = Width;
    GifFile->ImageHeight = Height;
    GifFile->ImageBitsPerPixel = BitsPerPixel;
    GifFile->ImageInterlace = Interlace;
    if (copy) {
        state->ImageMapCopy = std::move(copy); // releases the previous copy
        GifFile->ImageColorMap = state->ImageMapCopy.get();
    }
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

    state->StateFlags |= ENC_STATE_IMAGE_SET;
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
    const unsigned char mask = PixelMasks[static_cast<std::size_t>(state->MinCodeSize)];
    if (mask != 0xFF)
        for (int32_t i = 0; i < count; ++i) Line[i] &= mask;
    return EGifEncodePixels(*state, Line, static_cast<std::size_t>(count));
}

extern "C" int16_t EGifPutPixel(GifFileInfo *GifFile, unsigned char Pixel) {
    GifEncoderState *state = WriterOf(GifFile);
    if (!state || !TakePixels(*state, 1)) return 0;
    const unsigned char masked = Pixel & PixelMasks[static_cast<std::size_t>(state->MinCodeSize)];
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
