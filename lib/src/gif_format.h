// The bytes of the GIF format that both the reader and the writer name:
// record introducers, the packed-field bits of the descriptors, and the
// size limit of a data sub-block.
#pragma once

namespace pixkit::format {

// Record introducers.
inline constexpr unsigned char kImageIntroducer = 0x2C;     // ','
inline constexpr unsigned char kExtensionIntroducer = 0x21; // '!'
inline constexpr unsigned char kTrailer = 0x3B;             // ';'
inline constexpr unsigned char kCommentCode = 0xFE;         // comment extension label

// Packed fields of the screen and image descriptors.
inline constexpr unsigned char kColorMapFlag = 0x80;   // bit 7: a colour map follows
inline constexpr unsigned char kInterlaceFlag = 0x40;  // image bit 6: rows interlaced
inline constexpr unsigned kColorResolutionShift = 4;   // screen bits 6-4: colour resolution
inline constexpr unsigned char kThreeBits = 0x07;      // bits-per-pixel fields, minus one

// Data sub-blocks: a length byte, then at most 255 data bytes.
inline constexpr int kSubBlockMax = 255;

} // namespace pixkit::format
