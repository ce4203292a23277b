// The LZW code stream of one image, read back into pixels: the bit input
// (codes taken least significant bit first from data sub-blocks), the
// string table and the writing of strings into the caller's rows.
//
// The decoder knows nothing of GIF records: it takes its data sub-blocks,
// one at a time, from a BlockReader, so that it can be fed a raw code
// stream as well as the sub-blocks of a file (docs/lzw.md).
#pragma once

#include "gif_common.h"

#include <cstddef>
#include <cstdint>

namespace pixkit::decode {

// The table's codes end at MAX_TABLE_CODE and widths at MAX_CODE_WIDTH
// (gif_common.h).
inline constexpr int16_t CODE_UNSET = 4098; // undefined prefix; also "no previous code"

// Minimum code sizes from 0 to 11 keep every code within the tables; a
// larger code-size byte makes the image defective.
inline constexpr int16_t kMaxMinCodeSize = 11;

inline constexpr std::size_t kBlockBufferSize = 256;
inline constexpr std::size_t kPixelStackSize = 4095;

// Longest string a code can stand for: 4093 prefix steps, the first pixel
// and the extra pixel of a code defined by itself.
inline constexpr std::size_t kMaxStringLength = kPixelStackSize;

// CodeCounter stops here once the table is full at width 12: the slot it
// names (CodeCounter - 2 = 4096) lies beyond the table, so codes that keep
// coming before a clear code are decoded without defining new slots.
inline constexpr int16_t kCodeCounterLimit = MAX_TABLE_CODE + 3;

// The window of recent output that strings are copied from: strings are
// written and read 16 bytes at a time, so it holds the longest string and
// one copy step more beyond the last pixel written; when it fills up, its
// newest kWindowKept bytes move to its start.
inline constexpr std::size_t kCopyStep = 16;
inline constexpr std::size_t kWindowSize = 64 * 1024;
inline constexpr std::size_t kWindowKept = 16 * 1024;
inline constexpr std::size_t kWindowRoom = kMaxStringLength + kCopyStep;
// Past the window's end stands the pixel of each literal code (the low 8
// bits of its value), so that a literal is copied as any string is: the
// place of literal k is kWindowSize + k beyond the window's first byte.
inline constexpr std::size_t kLiteralRoom = (std::size_t{1} << kMaxMinCodeSize) + kCopyStep;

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
    unsigned char BlockBuffer[kBlockBufferSize];
    // Pixels of a string that did not fit into the caller's request, the
    // next one on top (at StackDepth - 1), the string's last at the bottom.
    unsigned char PixelStack[kPixelStackSize];
    unsigned char SuffixTable[kTableSize]; // last pixel of each code's string
    int16_t PrefixTable[kTableSize];       // string less its last pixel, or CODE_UNSET

    // Where the sub-blocks come from.
    BlockReader ReadBlock = nullptr;
    void *ReadContext = nullptr;

    // Sets a new decoder up on its source of sub-blocks, before any image:
    // the decoding state is valid (code size 2) but no data have come. The
    // sub-block buffer and SuffixTable start as zeros: sub-blocks read out
    // of turn (raw sub-blocks, then codes or rows) make the code reader take
    // bytes of BlockBuffer that no sub-block wrote, and tables mixed up that
    // way can reach suffixes never defined; these read as zeros, not as
    // what the memory held before.
    void Attach(BlockReader reader, void *context);
    // Sets up the decoding of a new image (MinCodeSize at most
    // kMaxMinCodeSize): empty input, counters at their start, table empty.
    void Start(int16_t min_code_size);
    // Takes an image whose code size the tables cannot hold (above
    // kMaxMinCodeSize): the size is noted and the input emptied; nothing of
    // the image is decoded.
    void Refuse(int16_t min_code_size);
    // Whether the image's code size is one the tables hold (not Refused).
    bool CodeSizeFits() const { return MinCodeSize <= kMaxMinCodeSize; }
    int16_t CodeSize() const { return MinCodeSize; }
    bool IsClearCode(int code) const { return code == ClearCodeValue; }
    bool IsEndCode(int code) const { return code == EndCodeValue; }
    // The buffer that sub-blocks are read into, byte 0 their length: the
    // decoder's own input, and the blocks handed out as they stand.
    unsigned char *SubBlock() { return BlockBuffer; }
    // Drops what is left of the current sub-block: the data have ended.
    void EndInput() { BlockBuffer[0] = 0; }
    // Decodes `count` pixels into out; `image_ends` says that they are the
    // image's last, so that the end code may stand in for the very last.
    // `pixels_after` more pixels of the image follow: some of them may be
    // decoded ahead, for the next requests.
    Status Expand(unsigned char *out, uint32_t count, bool image_ends, uint32_t pixels_after = 0);
    // Takes the next code, counting it (codes read one by one). From then
    // on the image is decoded step by step.
    Status NextCode(int *code);
    // The code counter and width as a clear code leaves them.
    void RestartCodes();
    // Fills in what decoding keeps elsewhere or builds only when asked
    // (StackDepth, PixelStack, PrefixTable and SuffixTable; after decoding
    // ahead, the counters and the bit input too), so that every field reads
    // as the step-by-step algorithm leaves it. Decoding goes on from there.
    void MakeStateReadable();
    // Drops the pixels waiting for the next request: the image has ended.
    void DropWaitingPixels();

    // Decoding works in two ways. Normally strings are copied from the
    // window, and the fields above that it does not keep up to date are
    // built by MakeStateReadable:
    // - the waiting pixels stand in the window from Delivered to Written;
    // - the defined codes are those above EndCodeValue and below
    //   CodeCounter - 1 (slots are defined in turn); PrefixTable holds
    //   their prefixes, and entries beyond them are left as they were;
    // - SuffixTable holds the last pixel of the codes whose place has left
    //   the window (noted when it left, since only their rebuilding needs
    //   it); the others are read from the window.
    // Once codes were read one by one (NextCode), which counts codes that
    // define no slot, or once decoding failed or stopped at the end code
    // standing in for the image's last pixel, the state is made readable
    // and StepByStep set: the image goes on decoding on the fields above
    // alone, as the algorithm describes it.
    bool StepByStep = false;
    bool StateShown = false; // MakeStateReadable has nothing new to build
    // A request that leaves decoding within a sub-block may go on decoding
    // the next requests' pixels (they wait in the window), as long as what
    // it decodes can be decoded again from where the request ended: then
    // the fields above describe a later point, and the point where the
    // request ended is noted here, so that MakeStateReadable can go back to
    // it and decode on to the pixels handed out.
    struct ResumePoint {
        uint32_t BitBuffer;
        int16_t BitCount;
        unsigned char BlockLeft, BlockNext; // BlockBuffer[0] and [1]
        int Counter, Width, Previous;
        uint32_t PreviousAt, Written;
    } Resume{};
    bool DecodedAhead = false;
    // The last request met fewer than 1.25 pixels a code: the next one
    // stores literals on a path of their own.
    bool LiteralsApart = false;
    // Pixels written into Window since the image's start, those handed out,
    // and the position of Window's first byte.
    uint32_t Written = 0;
    uint32_t Delivered = 0;
    uint32_t WindowBase = 0;
    // Where each defined code's string lies in the window: the position of
    // its first pixel (pixels counted from the image's start), its length;
    // for a literal code, its pixel past the window's end and 1.
    uint32_t StringAt[kTableSize];
    uint16_t StringLength[kTableSize];
    // Where the string of PreviousCode begins (it ends at Written; an empty
    // string there when there is none).
    uint32_t PreviousAt = 0;
    // Where the string of a code whose place left the window was last
    // rebuilt, if RebuiltAtValid (then entries never written are 0): its second
    // place, for as long as it is in the window and the code's slot was not
    // defined again.
    uint32_t RebuiltAt[kTableSize];
    // The first slot whose last pixel was not noted yet as its place left
    // the window.
    int NotedFrom = 0;
    bool RebuiltAtValid = false;
    unsigned char Window[kWindowSize + kLiteralRoom];
    // The literal codes below this one have their place for a window that
    // begins at position 0, their length and their pixel already (they
    // stay so from image to image until the window moves).
    int LiteralsPlaced = 0;

    // Provided, so that a new decoder is not zero-filled first: every
    // entry of its tables and window is written before it is read.
    LzwDecoder() noexcept {}
};

} // namespace pixkit::decode
