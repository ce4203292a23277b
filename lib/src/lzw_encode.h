// The LZW code stream of one image, as the encoder writes it: pixels in,
// variable-width codes out (from the minimum code size + 1 up to 12 bits),
// packed least significant bit first into data sub-blocks of at most 255
// bytes, which go to a SubBlockSink. Knows nothing of GIF records, files or
// colour maps; gif_encode.cpp feeds it.
//
// The bytes are fully determined: the longest known string is extended one
// pixel at a time, a new string gets the next code, a clear code replaces
// the new string once NextCode has reached 4095, and a code is one bit
// wider from the code written right after NextCode reached 2^width. How the
// strings are looked up is this unit's own choice (docs/lzw.md): a direct
// child table for code sizes up to 4, above it a hash table in the slots of
// gif_hash.h, probed its own way (in a large image with a direct table of
// the strings of two pixels beside it), with caches of each string's most
// recent steps in front of it while the strings are long.
#pragma once

#include "alloc.h"
#include "gif_common.h"
#include "gif_format.h"
#include "gif_hash.h"

#include <cstddef>
#include <cstdint>

namespace pixkit::encode {

inline constexpr int kMaxCodeSize = 8;          // pixels are bytes
inline constexpr int kMinCodeSize = 2;          // the format's smallest code size
// NextCode at which a clear code replaces a new string: the last table code
// (gif_common.h) is never given out.
inline constexpr uint32_t kTableFull = MAX_TABLE_CODE;
inline constexpr int16_t CODE_NONE = 4097;      // CurrentCode before the image's first pixel
inline constexpr int kChildTableMaxCodeSize = 4; // code sizes looked up in the child table
inline constexpr uint32_t kRootChildEntries = 256 * 256; // strings of two pixels at code size 8

// Receives each finished sub-block: block[0] is its length n (0 for the
// zero-length sub-block that ends the data), bytes 1..n its data. Returns
// false when the sub-block could not be written.
class SubBlockSink {
public:
    virtual bool WriteSubBlock(const unsigned char *block, std::size_t bytes) = 0;

protected:
    ~SubBlockSink() = default;
};

// What the code stream keeps between calls for one image. The fields are
// the encoder's, by the names its state has always had.
struct LzwEncoder {
    LzwEncoder() {} // the tables are set up per image, not at allocation

    int16_t MinCodeSize = 0;    // LZW minimum code size of the current image
    int16_t ClearCodeValue = 0; // 2^MinCodeSize
    int16_t EndCodeValue = 0;   // ClearCodeValue + 1
    int16_t NextCode = 0;       // code of the next new string
    int16_t CodeWidth = 0;      // width in bits of the next code written
    int16_t WidthLimit = 0;     // 2^CodeWidth
    int16_t CurrentCode = 0;    // code of the string matched so far, or CODE_NONE
    int16_t BitCount = 0;       // valid bits in BitBuffer (0..7 between calls)
    uint32_t BitBuffer = 0;     // code bits not yet stored, oldest lowest
    // Byte 0: number of data bytes collected (0..255); bytes 1..255: the
    // data of the sub-block being filled.
    unsigned char BlockBuffer[1 + format::kSubBlockMax] = {};

    // The strings, for code sizes above kChildTableMaxCodeSize: key
    // code * 256 + pixel. Allocated with the state, cleared per generation.
    pixkit::detail::Owned<GifHashTable> CodeTable;
    // Slots of CodeTable entered since it was last cleared, so that a
    // generation of few strings (a small image) clears only those.
    // kUnknownSlots: the table's contents are unknown (as allocated), its
    // first clear fills it whole.
    static constexpr uint16_t kUnknownSlots = 0xFFFF;
    uint16_t UsedSlots[kTableSize];
    uint16_t UsedSlotCount = kUnknownSlots;
    // Entries of RootChildren made since it was last cleared, kept as
    // UsedSlots is.
    uint16_t UsedRootChildren[kTableSize];
    uint16_t UsedRootChildCount = kUnknownSlots;
    // Whether the single pixels' longer strings are in RootChildren rather
    // than CodeTable: in an image of kLargeImagePixels or more.
    bool DirectRoots = false;
    // Code sizes above kChildTableMaxCodeSize look strings up in one of two
    // ways, chosen anew after each window of codes by how many pixels the
    // window's strings took: while LongStrings, RecentPairs and
    // RecentChildren are asked before CodeTable; else CodeTable alone.
    bool LongStrings = false;
    int16_t WindowCode = 0;    // NextCode when the window began
    uint32_t WindowPixels = 0; // pixels coded since then
    // RecentChildren[code]: the longer string the string `code` last led to,
    // its pixel in bits 31..16 and its code in bits 15..0, or kNoRecentChild.
    // Kept, while LongStrings, for every code below NextCode.
    static constexpr uint32_t kNoRecentChild = 0xFFFF0000; // a pixel no image has
    uint32_t RecentChildren[kTableSize];
    // RecentPairs[code]: the string `code` led to two pixels on, the two
    // pixels (first lowest) in bits 31..16, bit 15 set and its code in bits
    // 11..0, or kNoRecentPair. Kept as RecentChildren is.
    static constexpr uint32_t kNoRecentPair = 0;
    uint32_t RecentPairs[kTableSize];
    // The strings, for small code sizes: Children[(code << MinCodeSize) +
    // pixel] is the row (code << MinCodeSize) of the string `code` extended
    // by `pixel`, 0 for none (no string has code 0: codes of strings start
    // at 6). A code's row is emptied when the code is given out.
    // The same memory serves code sizes above kChildTableMaxCodeSize as
    // RootChildren[code * 256 + pixel]: for a single pixel `code`, the code
    // of the string of it and `pixel`, 0 for none.
    union {
        uint16_t Children[kTableSize << kChildTableMaxCodeSize];
        uint16_t RootChildren[kRootChildEntries];
    };
    static_assert(sizeof Children == sizeof RootChildren);
};

// Allocates the state's CodeTable and leaves it as allocated: the first
// image that uses it clears it whole (kUnknownSlots). False when the
// allocation fails.
bool AllocateCodeTable(LzwEncoder &state);

// Images of at least this many pixels look the strings of two pixels up
// directly (RootChildren): the first use of that table in a stream empties
// it whole, which only a large image gains back.
inline constexpr uint64_t kLargeImagePixels = 32768;

// Starts an image of the given code size (2..8) and number of pixels:
// resets the fields and the strings and packs the first clear code
// (nothing reaches the sink yet).
void StartImage(LzwEncoder &state, int code_size, uint64_t pixels = kLargeImagePixels);

// Codes count pixels (each below 2^MinCodeSize) into the image. Returns
// false when a sub-block could not be written; CurrentCode then keeps its
// value from before the call.
bool EncodePixels(LzwEncoder &state, const unsigned char *pixels, std::size_t count, SubBlockSink &sink);

// Ends the image: the current string's code (if a pixel was given), the
// end code, the last bits, the last sub-block and the zero-length one.
bool FinishImage(LzwEncoder &state, SubBlockSink &sink);

} // namespace pixkit::encode
