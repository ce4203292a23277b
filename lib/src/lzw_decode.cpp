// The LZW decoder: codes from the data bytes, strings from the codes.
//
// Each code's string lies in the window of recent output, where it was
// written when its code came (docs/lzw.md): a new slot's string is the
// previous code's string followed by the first pixel of the current one,
// and these two follow each other in the window already. A string is copied
// from there 16 bytes at a time. Per code only its place, its length and
// its prefix are kept; a string whose place has left the window is rebuilt
// from the prefixes and the last pixels noted as places left.
#include "lzw_decode.h"

#include <pixkit/gif.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace pixkit::decode {
namespace {

// ------------------------------------------------------------ bit input

// The next data byte, from BlockBuffer or, when it is used up, from the
// next sub-block.
Status NextByte(LzwDecoder &lzw, unsigned char *byte) {
    unsigned char *buffer = lzw.BlockBuffer;
    if (buffer[0] != 0) {
        const unsigned char index = buffer[1];
        *byte = buffer[index];
        buffer[1] = static_cast<unsigned char>(index + 1);
        --buffer[0];
        return kOk;
    }
    if (Status status = lzw.ReadBlock(lzw.ReadContext, buffer)) return status;
    *byte = buffer[1];
    buffer[1] = 2;
    --buffer[0];
    return kOk;
}

// Takes data bytes until BitBuffer holds at least `width` bits.
Status FillBits(LzwDecoder &lzw, int width) {
    while (lzw.BitCount < width) {
        unsigned char byte = 0;
        if (Status status = NextByte(lzw, &byte)) return status;
        lzw.BitBuffer |= static_cast<uint32_t>(byte) << lzw.BitCount;
        lzw.BitCount = static_cast<int16_t>(lzw.BitCount + 8);
    }
    return kOk;
}

// Counts a code read: the width grows by one once the slot 2^width - 1 has
// been named, and at width 12 the counter stops at kCodeCounterLimit.
// While the counter is within `mask` (2^width - 1) a code costs one
// comparison and one addition.
inline void CountCode(int &counter, int &width, uint32_t &mask) {
    if (static_cast<uint32_t>(counter) > mask) [[unlikely]] {
        if (width == MAX_CODE_WIDTH) {
            if (counter == kCodeCounterLimit) return;
        } else {
            ++width;
            mask = (1u << width) - 1;
        }
    }
    ++counter;
}

// The bit input of the decoding loop: a 64-bit accumulator filled straight
// from the current sub-block in BlockBuffer. Only NextByte (through
// FillBits) takes a new sub-block, so the loop never reads ahead beyond the
// current sub-block; bytes it took but did not use are given back when it
// stops, so that BitBuffer, BitCount and BlockBuffer read exactly as if
// every byte had been taken one at a time.
struct BitInput {
    uint64_t bits = 0;
    int count = 0; // valid bits in `bits`
    const unsigned char *next = nullptr;
    const unsigned char *end = nullptr;
    const unsigned char *start = nullptr;
    int block_count = 0; // BlockBuffer[0] and [1] when the input was loaded
    int block_index = 0;

    void Load(const LzwDecoder &lzw) {
        bits = lzw.BitBuffer;
        count = lzw.BitCount;
        block_count = lzw.BlockBuffer[0];
        block_index = lzw.BlockBuffer[1];
        next = end = start = lzw.BlockBuffer;
        if (block_count != 0) {
            start = next = lzw.BlockBuffer + block_index;
            // An index and count that run past the buffer (sub-blocks read
            // out of turn) are left to NextByte, which wraps the index.
            end = next + std::min<int>(block_count, static_cast<int>(kBlockBufferSize) - block_index);
        }
    }

    void Store(LzwDecoder &lzw) {
        const int taken = static_cast<int>(next - start);
        const int given_back = std::min(count >> 3, taken);
        count -= given_back * 8;
        const int used = taken - given_back;
        if (block_count != 0) {
            lzw.BlockBuffer[0] = static_cast<unsigned char>(block_count - used);
            lzw.BlockBuffer[1] = static_cast<unsigned char>(block_index + used);
        }
        lzw.BitBuffer = static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
        lzw.BitCount = static_cast<int16_t>(count);
    }

    // Fills the accumulator from the current sub-block: 7 bytes at a time
    // (it then holds 56 to 63 bits), byte by byte near its end. Whether it
    // holds `width` bits then.
    bool FillWithin(int width) {
        if (end - next >= 8) {
            uint64_t word;
            std::memcpy(&word, next, sizeof word);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            bits |= word << count;
            next += (63 - count) >> 3;
            count |= 56;
            return true;
        }
        while (count <= 56 && next < end) {
            bits |= static_cast<uint64_t>(*next++) << count;
            count += 8;
        }
        return count >= width;
    }

    // Fills the accumulator to at least `width` bits, across the sub-block's
    // end through the slow refill.
    Status Fill(LzwDecoder &lzw, int width) { return FillWithin(width) ? kOk : Refill(lzw, width); }

    // At a sub-block's end: hands the unused bytes back, takes bytes one at
    // a time until `width` bits are there, and starts again from the new
    // sub-block.
    [[gnu::noinline]] Status Refill(LzwDecoder &lzw, int width) {
        Store(lzw);
        const Status status = FillBits(lzw, width);
        Load(lzw);
        return status;
    }
};

// ------------------------------------------------------------ strings

// Copies a string of `length` pixels from src to dst, 16 bytes at a time:
// up to 15 bytes past its end are written too. src lies before dst, and
// the string's own bytes end at or before dst.
inline void CopyStep(unsigned char *dst, const unsigned char *src) {
    unsigned char step[kCopyStep];
    std::memcpy(step, src, kCopyStep);
    std::memcpy(dst, step, kCopyStep);
}
inline void CopyString(unsigned char *dst, const unsigned char *src, uint32_t length) {
    CopyStep(dst, src);
    for (uint32_t done = kCopyStep; done < length; done += kCopyStep) CopyStep(dst + done, src + done);
}

// The slots below this one are defined, from EndCodeValue + 1 on, while
// the strings are copied from the window (at most kTableSize).
inline int DefinedEnd(int counter) { return std::min(counter - 1, static_cast<int>(kTableSize)); }

// Notes in SuffixTable the last pixel of each code defined below
// `defined_end` whose string stands in the window, for the state shown.
// (Places are checked, so that a table left by a failure stays within
// bounds.)
void NoteLastPixels(LzwDecoder &lzw, int defined_end) {
    for (int code = lzw.EndCodeValue + 1; code < defined_end; ++code) {
        const uint32_t at = lzw.StringAt[code], length = lzw.StringLength[code];
        if (at >= lzw.WindowBase && length != 0 && at + length <= lzw.Written)
            lzw.SuffixTable[code] = lzw.Window[at + length - 1 - lzw.WindowBase];
    }
}

// The request's pixels in the window: they begin at position `first`;
// those below `copied` are in the caller's row already.
struct Request {
    unsigned char *out;
    uint32_t first, target, copied;

    // Copies the pixels from `copied` up to `done` (at most the target).
    void CopyOut(const LzwDecoder &lzw, uint32_t done) {
        done = std::min(done, target);
        if (done <= copied) return;
        std::memcpy(out + (copied - first), lzw.Window + (copied - lzw.WindowBase), done - copied);
        copied = done;
    }
};

// Sets the window's first byte at position `base`: the literal codes'
// places follow it.
void PlaceWindow(LzwDecoder &lzw, uint32_t base) {
    lzw.WindowBase = base;
    const uint32_t literals_at = base + static_cast<uint32_t>(kWindowSize);
    for (int code = 0; code < lzw.ClearCodeValue; ++code) lzw.StringAt[code] = literals_at + code;
}

// Gives the literal codes of an image's start their places (the window's
// first byte at position 0), lengths and pixels. No slot is defined below
// the clear code, so the entries of the last image's literals still hold
// unless its window moved: only the literals beyond them are set.
void PlaceLiterals(LzwDecoder &lzw) {
    if (lzw.WindowBase != 0) lzw.LiteralsPlaced = 0; // places for another window
    lzw.WindowBase = 0;
    const int clear = lzw.ClearCodeValue;
    for (int code = lzw.LiteralsPlaced; code < clear; ++code) {
        lzw.StringAt[code] = static_cast<uint32_t>(kWindowSize) + static_cast<uint32_t>(code);
        lzw.StringLength[code] = 1;
        lzw.Window[kWindowSize + static_cast<std::size_t>(code)] = static_cast<unsigned char>(code);
    }
    // The slots of this image begin above its end code.
    lzw.LiteralsPlaced = clear;
}

// Notes in SuffixTable the last pixel of each defined code whose place is
// about to leave the window (it begins before `keep_from`). Within a
// generation a slot's place lies after those of the slots before it, so
// the codes not noted yet begin at NotedFrom, and each is noted once.
void NoteLeavingPixels(LzwDecoder &lzw, int counter, uint32_t keep_from) {
    const int defined_end = DefinedEnd(counter);
    int code = std::max(lzw.NotedFrom, lzw.EndCodeValue + 1);
    for (; code < defined_end && lzw.StringAt[code] < keep_from; ++code) {
        const uint32_t at = lzw.StringAt[code];
        if (at >= lzw.WindowBase) lzw.SuffixTable[code] = lzw.Window[at + lzw.StringLength[code] - 1 - lzw.WindowBase];
    }
    lzw.NotedFrom = code;
}

// Makes room for the next string: copies the request's finished pixels out,
// notes the last pixels of the strings whose places leave, then moves the
// newest kWindowKept bytes to the window's start.
[[gnu::noinline]] uint32_t SlideWindow(LzwDecoder &lzw, Request &request, uint32_t written, int counter) {
    request.CopyOut(lzw, written);
    const uint32_t keep_from = written - static_cast<uint32_t>(kWindowKept);
    NoteLeavingPixels(lzw, counter, keep_from);
    std::memmove(lzw.Window, lzw.Window + (keep_from - lzw.WindowBase), kWindowKept);
    PlaceWindow(lzw, keep_from);
    return keep_from;
}

// ------------------------------------------------------------ decoding

// Where the string of `code` stands in the window at or after `base`, or
// 0 when nowhere: its first place, or else the place where it was last
// rebuilt. A place noted before the slot was last defined lies at or before
// the slot's first place (positions only grow within an image), so it is
// out of the window whenever that place is.
inline uint32_t PlaceInWindow(const LzwDecoder &lzw, int code, uint32_t base) {
    const uint32_t at = lzw.StringAt[code], rebuilt = lzw.RebuiltAt[code];
    if (at >= base) return at;
    return rebuilt >= base ? rebuilt : 0;
}

// Rebuilds the string of a code whose first place has left the window at
// dst, last pixel first, from the prefixes and the last pixels noted when
// places left, up to the first prefix whose string still stands in the
// window: that one is copied. The code and each prefix met are noted as
// standing at dst, so that the next string that needs one of them copies it
// from there. (The mask keeps a damaged table within bounds.)
[[gnu::noinline]] void RebuildString(LzwDecoder &lzw, int code, uint32_t length, uint32_t base, unsigned char *dst) {
    if (!lzw.RebuiltAtValid) {
        std::fill(std::begin(lzw.RebuiltAt), std::end(lzw.RebuiltAt), 0u);
        lzw.RebuiltAtValid = true;
    }
    const uint32_t pos = base + static_cast<uint32_t>(dst - lzw.Window);
    uint32_t j = length; // pixels of the string left to write, at dst[0, j)
    while (j > 1) {
        code &= MAX_TABLE_CODE;
        if (lzw.StringLength[code] == j) {
            if (const uint32_t place = PlaceInWindow(lzw, code, base); place != 0) {
                std::memcpy(dst, lzw.Window + (place - base), j);
                return;
            }
            lzw.RebuiltAt[code] = pos;
        }
        dst[--j] = lzw.SuffixTable[code];
        code = lzw.PrefixTable[code];
    }
    dst[0] = static_cast<unsigned char>(code);
}

// The string of a literal or defined code, at dst; its length.
inline uint32_t WriteDefined(LzwDecoder &lzw, int code, uint32_t base, unsigned char *dst) {
    const uint32_t at = lzw.StringAt[code], length = lzw.StringLength[code];
    if (at >= base)
        CopyString(dst, lzw.Window + (at - base), length);
    else
        RebuildString(lzw, code, length, base, dst);
    return length;
}

// The failure of a code that writes no string and is no clear code: the
// end code, where only the image's very last pixel may go missing, or a
// code neither defined nor the slot being defined.
// (The loop stops at kLastPixelMissing; the request succeeds.)
constexpr Status kLastPixelMissing = -1;
Status CodeFailure(bool end_code, bool last_pixel_missing) {
    if (!end_code) return DEC_ERR_DEFECTIVE_IMAGE;
    return last_pixel_missing ? kLastPixelMissing : Status{DEC_ERR_EARLY_EOF};
}
// Whether the loop stopped at such a code, which was counted but defined
// no slot (the other failures come from the input, before a code is taken).
bool StoppedAtCode(Status status) {
    return status == DEC_ERR_DEFECTIVE_IMAGE || status == DEC_ERR_EARLY_EOF || status == kLastPixelMissing;
}

// The state of the decoding loop, which lives in registers while it runs.
// The previous code's string ends where the next one begins, at `pos`.
struct LoopState {
    uint64_t bits;
    int bit_count;
    int counter, width;
    uint32_t mask; // 2^width - 1
    int previous;
    uint32_t previous_at; // where the previous code's string begins
    uint32_t pos;         // pixels written
};

// Decodes codes into the window at r.pos until `stop` pixels are written
// (the string of the last code may reach beyond) or a code fails. Phases:
// the first code after a clear, codes that define a slot, and codes once
// the table is full (their slot lies past MAX_TABLE_CODE: they define
// nothing). The defined codes lie between the end code and the slot, and
// only the first code after a clear (whose slot is the end code's, which
// no code reads) has no previous code: so neither needs a test of its own.
// No string grows past kMaxStringLength: a generation defines at most
// 4093 slots, each one pixel longer than a string before it.
//
// Literals are copied from their places like any string, so that codes of
// both kinds take one path: on most pictures which kind comes next is not
// to be foreseen. Where nearly every code is a literal (kLiteralsApart),
// storing its pixel on a path of its own is faster.
//
// Decoding ahead of the requests (kAhead) takes only what can be decoded
// again from where it began: it stops, before the code, at the end of the
// sub-block, at a code that is not a literal nor a string in the window
// (clear, end, a failure, a string that left the window) and at the code
// after which the width grows.
constexpr Status kStopAhead = -2;

// Fills the accumulator for the next code; ahead of the requests, from the
// sub-block alone.
template <bool kAhead>
inline Status FillForCode(LzwDecoder &lzw, LoopState &r, BitInput &input) {
    input.bits = r.bits, input.count = r.bit_count;
    Status status = kOk;
    if constexpr (kAhead)
        status = input.FillWithin(r.width) ? kOk : kStopAhead;
    else
        status = input.Fill(lzw, r.width);
    r.bits = input.bits, r.bit_count = input.count;
    return status;
}

// Whether decoding ahead takes `code`: a code that writes a string from the
// window, and not the one after which the width grows.
inline bool TakenAhead(const LzwDecoder &lzw, const LoopState &r, int code, uint32_t base) {
    const int clear = lzw.ClearCodeValue, slot = r.counter - 1;
    if (static_cast<uint32_t>(r.counter) > r.mask) return false;
    if (code == slot) return slot > clear + 1;
    return code < slot && static_cast<unsigned>(code - clear) > 1 && lzw.StringAt[code] >= base;
}

template <bool kLiteralsApart, bool kAhead>
[[gnu::always_inline]] inline Status DecodeCodes(LzwDecoder &lzw, LoopState &r, BitInput &input, uint32_t base,
                                                 uint32_t stop, bool last_pixel_may_miss) {
    const int clear = lzw.ClearCodeValue;
    unsigned char *const window = lzw.Window;
    unsigned char *dst = window + (r.pos - base), *previous = window + (r.previous_at - base);
    unsigned char *const stop_at = window + (stop - base);
    Status status = kOk;
    while (dst < stop_at) {
        if (r.bit_count < r.width && (status = FillForCode<kAhead>(lzw, r, input)) != kOk) break;
        const int code = static_cast<int>(r.bits & r.mask);
        if (kAhead && !TakenAhead(lzw, r, code, base)) break;
        r.bits >>= r.width;
        r.bit_count -= r.width;
        CountCode(r.counter, r.width, r.mask);
        const int slot = r.counter - 2; // the slot this code's entry goes to

        const auto previous_length = static_cast<uint32_t>(dst - previous);
        uint32_t length = 1;
        if (kLiteralsApart && code < clear) {
            dst[0] = static_cast<unsigned char>(code);
        } else if (code < slot && static_cast<unsigned>(code - clear) > 1) {
            // A literal or a defined code.
            length = WriteDefined(lzw, code, base, dst);
        } else if (code == slot && slot > clear + 1) {
            // The code being defined: the previous string, then its first pixel.
            CopyString(dst, previous, previous_length);
            dst[previous_length] = dst[0];
            length = previous_length + 1;
        } else if (code == clear) {
            lzw.RestartCodes();
            lzw.NotedFrom = clear + 2;
            r.counter = lzw.CodeCounter, r.width = lzw.CodeWidth, r.mask = (1u << r.width) - 1;
            r.previous = CODE_UNSET;
            previous = dst; // no string
            continue;
        } else {
            status = CodeFailure(code == clear + 1, dst + 1 == stop_at && last_pixel_may_miss);
            break;
        }
        if (slot <= MAX_TABLE_CODE) {
            lzw.StringAt[slot] = base + static_cast<uint32_t>(previous - window);
            lzw.StringLength[slot] = static_cast<uint16_t>(previous_length + 1);
            lzw.PrefixTable[slot] = static_cast<int16_t>(r.previous);
        }
        r.previous = code;
        previous = dst;
        dst += length;
    }
    r.pos = base + static_cast<uint32_t>(dst - window);
    r.previous_at = base + static_cast<uint32_t>(previous - window);
    return status;
}

// Sets the counters, the previous code and the output's end.
void SetCodes(LzwDecoder &lzw, int counter, int width, int previous, uint32_t previous_at, uint32_t written) {
    lzw.CodeCounter = static_cast<int16_t>(counter);
    lzw.CodeWidth = static_cast<int16_t>(width);
    lzw.WidthLimit = static_cast<int16_t>(1 << width);
    lzw.PreviousCode = static_cast<int16_t>(previous);
    lzw.PreviousAt = previous_at;
    lzw.Written = written;
}

// Stores the loop's state into the decoder's fields, as a request that
// ended there leaves them.
void StoreState(LzwDecoder &lzw, BitInput input, const LoopState &r) {
    input.bits = r.bits, input.count = r.bit_count;
    input.Store(lzw);
    SetCodes(lzw, r.counter, r.width, r.previous, r.previous_at, r.pos);
}

// Decodes ahead of the request up to `ahead_end`, within the sub-block and
// the window's room, after noting the state that the request leaves.
void DecodeAhead(LzwDecoder &lzw, LoopState &r, BitInput &input, uint32_t base, uint32_t ahead_end) {
    const uint32_t stop = std::min(ahead_end, base + static_cast<uint32_t>(kWindowSize - kWindowRoom) + 1);
    if (stop <= r.pos) return;
    lzw.Resume.Previous = r.previous;
    lzw.Resume.PreviousAt = r.previous_at;
    lzw.Resume.Written = r.pos;
    lzw.Resume.Counter = r.counter;
    lzw.Resume.Width = r.width;
    StoreState(lzw, input, r);
    lzw.Resume.BitBuffer = lzw.BitBuffer;
    lzw.Resume.BitCount = lzw.BitCount;
    lzw.Resume.BlockLeft = lzw.BlockBuffer[0];
    lzw.Resume.BlockNext = lzw.BlockBuffer[1];
    lzw.DecodedAhead = true;
    if (lzw.LiteralsApart)
        DecodeCodes<true, true>(lzw, r, input, base, stop, false);
    else
        DecodeCodes<false, true>(lzw, r, input, base, stop, false);
}

// Decoding ahead pays where a request takes only a few codes, each of them
// a long string: then the work of a request is mostly its own.
constexpr int kFewCodes = 8;

// Decodes codes into the window until the request's pixels are written or
// a code fails, moving the window on whenever the next string might not fit;
// then, where it can, on up to `ahead_end`.
Status DecodeRun(LzwDecoder &lzw, Request &request, bool image_ends, uint32_t ahead_end) {
    BitInput input;
    input.Load(lzw);
    LoopState r{input.bits,     input.count,     lzw.CodeCounter, lzw.CodeWidth, (1u << lzw.CodeWidth) - 1,
                lzw.PreviousCode, lzw.PreviousAt, lzw.Written};
    uint32_t base = lzw.WindowBase;
    Status status = kOk;
    while (status == kOk && r.pos < request.target) {
        if (r.pos - base > kWindowSize - kWindowRoom) base = SlideWindow(lzw, request, r.pos, r.counter);
        const uint32_t room_end = base + static_cast<uint32_t>(kWindowSize - kWindowRoom) + 1;
        const bool to_target = request.target <= room_end;
        const uint32_t stop = to_target ? request.target : room_end;
        const bool last_pixel_may_miss = to_target && image_ends;
        status = lzw.LiteralsApart ? DecodeCodes<true, false>(lzw, r, input, base, stop, last_pixel_may_miss)
                                   : DecodeCodes<false, false>(lzw, r, input, base, stop, last_pixel_may_miss);
    }
    const int codes = r.counter - lzw.CodeCounter; // (unknown after a clear or at the counter's limit)
    // Fewer than 1.25 pixels a code: nearly all of them literals.
    if (codes > 0) lzw.LiteralsApart = 4 * (r.pos - lzw.Written) < 5u * static_cast<uint32_t>(codes);
    if (status == kOk && ahead_end > r.pos && codes > 0 && codes < kFewCodes)
        DecodeAhead(lzw, r, input, base, ahead_end);
    StoreState(lzw, input, r);
    return status;
}

// ------------------------------------------------------------ step by step

// Takes the next code and counts it.
Status TakeCode(LzwDecoder &lzw, int *code) {
    if (Status status = FillBits(lzw, lzw.CodeWidth)) return status;
    *code = static_cast<int>(lzw.BitBuffer & ((1u << lzw.CodeWidth) - 1));
    lzw.BitBuffer >>= lzw.CodeWidth;
    lzw.BitCount = static_cast<int16_t>(lzw.BitCount - lzw.CodeWidth);
    int counter = lzw.CodeCounter, width = lzw.CodeWidth;
    uint32_t mask = (1u << width) - 1;
    CountCode(counter, width, mask);
    lzw.CodeCounter = static_cast<int16_t>(counter);
    lzw.CodeWidth = static_cast<int16_t>(width);
    lzw.WidthLimit = static_cast<int16_t>(1 << width);
    return kOk;
}

// The first pixel of the string of `code`, found through its prefixes.
unsigned char FirstPixelOf(const LzwDecoder &lzw, int code) {
    for (int steps = 0; code > lzw.ClearCodeValue && code <= MAX_TABLE_CODE && steps < 4096; ++steps)
        code = lzw.PrefixTable[code];
    return static_cast<unsigned char>(code);
}

// Pushes the string of a table code onto PixelStack (empty), last pixel
// first, through its prefixes. An undefined code must be the slot being
// defined: the previous string and its first pixel.
Status PushString(LzwDecoder &lzw, int code, int previous, int slot, int &depth) {
    constexpr int kMostSteps = MAX_TABLE_CODE - 2; // prefix steps of the longest string
    int current = code;
    if (lzw.PrefixTable[code] == CODE_UNSET) {
        if (code != slot || previous == CODE_UNSET) return DEC_ERR_DEFECTIVE_IMAGE;
        lzw.SuffixTable[slot] = lzw.PixelStack[depth++] = FirstPixelOf(lzw, previous);
        current = previous;
    }
    for (int steps = 0; current > lzw.ClearCodeValue && current <= MAX_TABLE_CODE; ++steps) {
        if (steps == kMostSteps) return DEC_ERR_DEFECTIVE_IMAGE;
        lzw.PixelStack[depth++] = lzw.SuffixTable[current];
        current = lzw.PrefixTable[current];
    }
    if (current > MAX_TABLE_CODE) return DEC_ERR_DEFECTIVE_IMAGE;
    lzw.PixelStack[depth++] = static_cast<unsigned char>(current);
    return kOk;
}

// Moves pixels from PixelStack into out[i...] until either runs out.
void PopPixels(LzwDecoder &lzw, unsigned char *out, uint32_t count, uint32_t &i, int &depth) {
    while (depth > 0 && i < count) out[i++] = lzw.PixelStack[--depth];
}

// Decodes `count` pixels on the state's fields alone, one code at a time.
Status ExpandStepByStep(LzwDecoder &lzw, unsigned char *out, uint32_t count, bool image_ends) {
    uint32_t i = 0;
    int depth = lzw.StackDepth, previous = lzw.PreviousCode;
    PopPixels(lzw, out, count, i, depth);
    while (i < count) {
        int code = 0;
        if (Status status = TakeCode(lzw, &code)) return status;
        if (code == lzw.EndCodeValue) {
            if (i + 1 != count || !image_ends) return DEC_ERR_EARLY_EOF;
            ++i;
            continue;
        }
        if (code == lzw.ClearCodeValue) {
            std::fill(std::begin(lzw.PrefixTable), std::end(lzw.PrefixTable), CODE_UNSET);
            lzw.RestartCodes();
            lzw.PreviousCode = previous = CODE_UNSET;
            continue;
        }
        const int slot = lzw.CodeCounter - 2;
        if (code < lzw.ClearCodeValue) {
            out[i++] = static_cast<unsigned char>(code);
        } else {
            if (Status status = PushString(lzw, code, previous, slot, depth)) return status;
            PopPixels(lzw, out, count, i, depth);
        }
        if (previous != CODE_UNSET && slot <= MAX_TABLE_CODE) {
            lzw.PrefixTable[slot] = static_cast<int16_t>(previous);
            lzw.SuffixTable[slot] = FirstPixelOf(lzw, code == slot ? previous : code);
        }
        previous = code;
    }
    lzw.PreviousCode = static_cast<int16_t>(previous);
    lzw.StackDepth = static_cast<int16_t>(depth);
    return kOk;
}

// Puts the fields back where the requests have come to: at the state noted
// before decoding ahead, decoded on again up to the pixels handed out.
void Rewind(LzwDecoder &lzw) {
    const LzwDecoder::ResumePoint &at = lzw.Resume;
    lzw.BitBuffer = at.BitBuffer;
    lzw.BitCount = at.BitCount;
    lzw.BlockBuffer[0] = at.BlockLeft;
    lzw.BlockBuffer[1] = at.BlockNext;
    SetCodes(lzw, at.Counter, at.Width, at.Previous, at.PreviousAt, at.Written);
    if (lzw.Delivered > lzw.Written) {
        Request nowhere{nullptr, lzw.Delivered, lzw.Delivered, lzw.Delivered};
        DecodeRun(lzw, nowhere, false, 0);
    }
}

// Makes the fields exact for the pixels handed out: unless the last code
// decoded ahead is the one they end in, decoding goes back.
void Settle(LzwDecoder &lzw) {
    if (lzw.DecodedAhead && lzw.Delivered <= lzw.PreviousAt) Rewind(lzw);
    lzw.DecodedAhead = false;
}

// Builds the fields that the copying keeps elsewhere or not at all, the
// slots from `defined_end` on being undefined.
void ShowState(LzwDecoder &lzw, int defined_end) {
    lzw.StackDepth = static_cast<int16_t>(lzw.Written - lzw.Delivered);
    // The next pixel on top: the window's pixels from the last one down.
    const unsigned char *last = lzw.Window + (lzw.Written - lzw.WindowBase);
    for (int depth = 0; depth < lzw.StackDepth; ++depth) lzw.PixelStack[depth] = *--last;
    defined_end = std::max(defined_end, lzw.EndCodeValue + 1);
    std::fill(lzw.PrefixTable, lzw.PrefixTable + lzw.EndCodeValue + 1, CODE_UNSET);
    std::fill(lzw.PrefixTable + defined_end, std::end(lzw.PrefixTable), CODE_UNSET);
    NoteLastPixels(lzw, defined_end);
}

// Shows the state and decodes the rest of the image step by step. A code
// that failed was counted but defined nothing: its slot stays undefined.
void GoStepByStep(LzwDecoder &lzw, bool failed_code_counted) {
    Settle(lzw);
    int defined_end = DefinedEnd(lzw.CodeCounter);
    if (failed_code_counted) defined_end = std::min(defined_end, lzw.CodeCounter - 2);
    if (!lzw.StateShown) ShowState(lzw, defined_end);
    lzw.StepByStep = true;
}

} // namespace

void LzwDecoder::RestartCodes() {
    CodeCounter = static_cast<int16_t>(EndCodeValue + 1);
    CodeWidth = static_cast<int16_t>(MinCodeSize + 1);
    WidthLimit = static_cast<int16_t>(1 << CodeWidth);
}

void LzwDecoder::Start(int16_t min_code_size) {
    BlockBuffer[0] = 0;
    MinCodeSize = min_code_size;
    ClearCodeValue = static_cast<int16_t>(1 << min_code_size);
    EndCodeValue = static_cast<int16_t>(ClearCodeValue + 1);
    RestartCodes();
    StackDepth = 0;
    PreviousCode = CODE_UNSET;
    BitCount = 0;
    BitBuffer = 0;
    Written = Delivered = 0;
    PlaceLiterals(*this);
    PreviousAt = 0;
    RebuiltAtValid = StepByStep = StateShown = LiteralsApart = DecodedAhead = false;
    NotedFrom = EndCodeValue + 1;
}

Status LzwDecoder::NextCode(int *code) {
    if (!StepByStep) GoStepByStep(*this, false);
    return TakeCode(*this, code);
}

// First the pixels left over from the last request, which wait in the
// window, then the strings of the codes that follow; the part of the last
// string beyond the request stays in the window for the next. A code that
// stops the loop leaves a slot undefined among the defined ones, which only
// the step-by-step decoding reads right.
Status LzwDecoder::Expand(unsigned char *out, uint32_t count, bool image_ends, uint32_t pixels_after) {
    if (StepByStep) return ExpandStepByStep(*this, out, count, image_ends);
    StateShown = false;
    const uint32_t waiting = std::min(Written - Delivered, count);
    if (waiting != 0) std::memcpy(out, Window + (Delivered - WindowBase), waiting);
    Delivered += waiting;
    if (waiting == count) {
        if (image_ends) Settle(*this);
        return kOk;
    }
    DecodedAhead = false; // all decoded is handed out: decoding goes on from here
    Request request{out + waiting, Written, Written + (count - waiting), Written};
    const Status status = DecodeRun(*this, request, image_ends, request.target + pixels_after);
    request.CopyOut(*this, Written);
    Delivered = std::min(Written, request.target);
    if (status == kOk) return kOk;
    GoStepByStep(*this, StoppedAtCode(status));
    return status == kLastPixelMissing ? kOk : status;
}

void LzwDecoder::MakeStateReadable() {
    if (StepByStep || StateShown) return;
    Settle(*this);
    ShowState(*this, DefinedEnd(CodeCounter));
    StateShown = true;
}

void LzwDecoder::DropWaitingPixels() {
    Delivered = Written;
    StackDepth = 0;
    DecodedAhead = false;
}

void LzwDecoder::Attach(BlockReader reader, void *context) {
    ReadBlock = reader;
    ReadContext = context;
    Start(2);
    std::memset(BlockBuffer, 0, sizeof BlockBuffer);
    std::memset(SuffixTable, 0, sizeof SuffixTable);
}

void LzwDecoder::Refuse(int16_t min_code_size) {
    MinCodeSize = min_code_size;
    BlockBuffer[0] = 0;
    BitCount = 0;
    BitBuffer = 0;
}

} // namespace pixkit::decode
