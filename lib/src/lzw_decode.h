// The LZW code stream of one image, read back into pixels: the bit input
// (codes taken least significant bit first from data sub-blocks), the
// string table and the writing of strings into the caller's rows.
//
// The decoder knows nothing of GIF records: it takes its data sub-blocks,
// one at a time, from a BlockReader, so that it can be fed a raw code
// stream as well as the sub-blocks of a file (docs/lzw.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixkit::decode {

inline constexpr int16_t MAX_TABLE_CODE = 4095; // highest code of the LZW table
inline constexpr int16_t MAX_CODE_WIDTH = 12;   // code width at which growth stops
inline constexpr int16_t CODE_UNSET = 4098;     // undefined prefix; also "no previous code"

// Minimum code sizes from 0 to 11 keep every code within the tables; a
// larger code-size byte makes the image defective.
inline constexpr int16_t MAX_MIN_CODE_SIZE = 11;

inline constexpr std::size_t TABLE_SIZE = MAX_TABLE_CODE + 1;
inline constexpr std::size_t BLOCK_BUFFER_SIZE = 256;
inline constexpr std::size_t PIXEL_STACK_SIZE = 4095;

// Longest string a code can stand for: 4093 prefix steps, the first pixel
// and the extra pixel of a code defined by itself.
inline constexpr std::size_t MAX_STRING_LENGTH = PIXEL_STACK_SIZE;

// CodeCounter stops here once the table is full at width 12: the slot it
// names (CodeCounter - 2 = 4096) lies beyond the table, so codes that keep
// coming before a clear code are decoded without defining new slots.
inline constexpr int16_t CODE_COUNTER_LIMIT = MAX_TABLE_CODE + 3;

// The window of recent output that strings are copied from: strings are
// written and read 16 bytes at a time, so it holds the longest string and
// one copy step more beyond the last pixel written; when it fills up, its
// newest WINDOW_KEPT bytes move to its start.
inline constexpr std::size_t COPY_STEP = 16;
inline constexpr std::size_t WINDOW_SIZE = 64 * 1024;
inline constexpr std::size_t WINDOW_KEPT = 16 * 1024;
inline constexpr std::size_t WINDOW_ROOM = MAX_STRING_LENGTH + COPY_STEP;

// An internal step's outcome: kOk or the DEC_ERR_* code of its failure.
using Status = int16_t;
inline constexpr Status kOk = 0;

// Reads the next data sub-block into `block` (byte 0 its length, 1 to 255,
// then its data), or fails with the code of the failure: DEC_ERR_READ when
// the stream or the image's data end.
using BlockReader = Status (*)(void *context, unsigned char *block);

struct LzwDecoder {
    int16_t MinCodeSize = 0;    // the image's LZW minimum code size
    int16_t ClearCodeValue = 0; // 2^MinCodeSize
    int16_t EndCodeValue = 0;   // ClearCodeValue + 1
    int16_t CodeCounter = 0;    // EndCodeValue + 1 at a (re)start, +1 per code read
    int16_t CodeWidth = 0;      // width in bits of the next code
    int16_t WidthLimit = 0;     // 2^CodeWidth
    int16_t PreviousCode = CODE_UNSET; // last data code expanded, or CODE_UNSET
    int16_t StackDepth = 0;     // pixels waiting in PixelStack
    int16_t BitCount = 0;       // valid bits in BitBuffer
    uint32_t BitBuffer = 0;     // unused data bits, oldest in the low bits
    // One sub-block: byte 0 its length or unread count; once the first data
    // byte is taken, byte 1 the index of the next unread byte.
    unsigned char BlockBuffer[BLOCK_BUFFER_SIZE];
    // Pixels of a string that did not fit into the caller's request, the
    // next one on top (at StackDepth - 1), the string's last at the bottom.
    // Built by MakeStateReadable: while decoding they wait in the window.
    unsigned char PixelStack[PIXEL_STACK_SIZE];
    unsigned char SuffixTable[TABLE_SIZE]; // last pixel of each code's string
    int16_t PrefixTable[TABLE_SIZE];       // string less its last pixel, or CODE_UNSET

    // Where the sub-blocks come from.
    BlockReader ReadBlock = nullptr;
    void *ReadContext = nullptr;

    // Sets up the decoding of a new image (MinCodeSize at most
    // MAX_MIN_CODE_SIZE): empty input, counters at their start, table empty.
    void Start(int16_t min_code_size);
    // Decodes `count` pixels into out; `image_ends` says that they are the
    // image's last, so that the end code may stand in for the very last.
    Status Expand(unsigned char *out, uint32_t count, bool image_ends);
    // Takes the next code, counting it (codes read one by one).
    Status NextCode(int *code);
    // The code counter and width as a clear code leaves them.
    void RestartCodes();
    // Fills in the fields that decoding keeps elsewhere (StackDepth and
    // PixelStack), so that they read as the step-by-step algorithm leaves
    // them. Decoding goes on from the state as it was.
    void MakeStateReadable();
    // Drops the pixels waiting for the next request: the image has ended.
    void DropWaitingPixels();

    // PrefixTable entries from TableDirtyFrom up to TableDirtyTo may be
    // defined; every other entry is CODE_UNSET. At first the whole table is
    // unknown.
    int TableDirtyFrom = 0;
    int TableDirtyTo = static_cast<int>(TABLE_SIZE);
    // Pixels written into Window since the image's start, those handed out
    // (the ones between wait for the next request), and the position of
    // Window's first byte.
    uint32_t Written = 0;
    uint32_t Delivered = 0;
    uint32_t WindowBase = 0;
    // Where each defined code's string lies in the window: the position of
    // its first pixel (pixels counted from the image's start), its length.
    uint32_t StringAt[TABLE_SIZE];
    uint16_t StringLength[TABLE_SIZE];
    // The same for the string of PreviousCode (an empty string at its
    // position when there is none).
    uint32_t PreviousAt = 0;
    uint32_t PreviousLength = 0;
    // Where the string of a code whose place left the window was last
    // rebuilt, if MovedInUse (then entries never written are 0): its second
    // place, for as long as it is in the window and the code's slot was not
    // defined again. TableMixed: codes were also read one by one in this
    // image, so its table may disagree with the window and is always walked.
    uint32_t MovedAt[TABLE_SIZE];
    bool MovedInUse = false;
    bool TableMixed = false;
    unsigned char Window[WINDOW_SIZE];

    // Provided, so that a new decoder is not zero-filled first: every
    // entry of its tables and window is written before it is read.
    LzwDecoder() noexcept {}
};

} // namespace pixkit::decode
