// The decoder's private state behind GifFileInfo::Private, and the constants
// of its LZW decoder. Internal to the library and its tests.
#pragma once

#include <pixkit/gif.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pixkit::decode {

inline constexpr int16_t MAX_TABLE_CODE = 4095; // highest code of the LZW table
inline constexpr int16_t MAX_CODE_WIDTH = 12;   // code width at which growth stops
inline constexpr int16_t CODE_UNSET = 4098;     // undefined prefix; also "no previous code"

// Bit 0 of StateFlags, shared with the encoder's state: the stream was
// opened for writing. A decoder stream never sets it.
inline constexpr uint16_t STATE_OPENED_FOR_WRITE = 1;

// Minimum code sizes from 0 to 11 keep every code within the tables; a
// larger code-size byte makes the image defective.
inline constexpr int16_t MAX_MIN_CODE_SIZE = 11;

inline constexpr std::size_t TABLE_SIZE = MAX_TABLE_CODE + 1;
inline constexpr std::size_t BLOCK_BUFFER_SIZE = 256;
inline constexpr std::size_t PIXEL_STACK_SIZE = 4095;
inline constexpr std::size_t STREAM_BUFFER_SIZE = 16384;

// Longest string a code can stand for: 4093 prefix steps, the first pixel
// and the extra pixel of a code defined by itself.
inline constexpr std::size_t MAX_STRING_LENGTH = PIXEL_STACK_SIZE;

// CodeCounter stops here once the table is full at width 12: the slot it
// names (CodeCounter - 2 = 4096) lies beyond the table, so codes that keep
// coming before a clear code are decoded without defining new slots.
inline constexpr int16_t CODE_COUNTER_LIMIT = MAX_TABLE_CODE + 3;

// How the decoder keeps a code's string so that it can write it out whole,
// 8 pixels at a time: the string is the string of its chunk prefix (a
// multiple of 8 pixels long) followed by the first (length - 1) % 8 + 1
// bytes of its chunk. StringChunks holds each code's chunk, in memory order;
// StringShapes its chunk prefix (low 16 bits) and its length - 1 (high 16
// bits; 0xFFFF for a table code not defined).
inline constexpr unsigned SHAPE_LENGTH_SHIFT = 16;
inline constexpr uint32_t SHAPE_UNDEFINED = uint32_t{0xFFFF} << SHAPE_LENGTH_SHIFT;

struct GifDecoderState {
    uint16_t StateFlags = 0;    // STATE_OPENED_FOR_WRITE; always 0 here
    int16_t Handle = -1;        // the file handle Stream reads from
    int16_t MinCodeSize = 0;    // the image's LZW minimum code size byte
    int16_t ClearCodeValue = 0; // 2^MinCodeSize
    int16_t EndCodeValue = 0;   // ClearCodeValue + 1
    int16_t CodeCounter = 0;    // EndCodeValue + 1 at a (re)start, +1 per code read
    int16_t CodeWidth = 0;      // width in bits of the next code
    int16_t WidthLimit = 0;     // 2^CodeWidth
    int16_t PreviousCode = CODE_UNSET; // last data code expanded, or CODE_UNSET
    int16_t StackDepth = 0;     // pixels waiting in PixelStack
    int16_t BitCount = 0;       // valid bits in BitBuffer
    uint32_t BitBuffer = 0;     // unused data bits, oldest in the low bits
    uint32_t PixelsLeft = 0;    // pixels of the image not yet requested
    std::FILE *Stream = nullptr;
    // One sub-block: byte 0 its length or unread count; once the first data
    // byte is taken, byte 1 the index of the next unread byte.
    unsigned char BlockBuffer[BLOCK_BUFFER_SIZE] = {};
    // Pixels of a string that did not fit into the caller's request, the
    // next one on top (at StackDepth - 1), the string's last at the bottom.
    unsigned char PixelStack[PIXEL_STACK_SIZE] = {};
    unsigned char SuffixTable[TABLE_SIZE] = {};  // last pixel of each code's string
    int16_t PrefixTable[TABLE_SIZE] = {};        // string less its last pixel, or CODE_UNSET

    // The image's sub-blocks have all been read (the zero-length one has
    // been met, or no image has begun): nothing more is read as image data.
    bool DataEnded = true;
    // Each code's string in the form the fast writer uses.
    uint64_t StringChunks[TABLE_SIZE] = {};
    uint32_t StringShapes[TABLE_SIZE] = {};
    // The 16384-byte buffer of Stream; it lives as long as the state.
    char StreamBuffer[STREAM_BUFFER_SIZE] = {};
};

} // namespace pixkit::decode
