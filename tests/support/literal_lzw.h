// A slow, plain LZW decoder for comparisons: it follows the decoding steps
// one by one (a byte at a time from the sub-block buffer, a code at a time
// into a 32-bit accumulator, every string walked onto the pixel stack), with
// the state fields of the real decoder, and reads the image data from bytes
// held in memory. It decodes pixels through requests (GetLine) and codes
// through GetLZCode, as the library does, so that the library's results,
// errors, left-over pixels, state and stream position can be checked request
// by request.
//
// Where the library makes a choice of its own, this decoder makes the same:
// once the table is full at width 12 the code counter stops at 4098 and codes
// define nothing until a clear code; a request for more pixels than are left
// fails and leaves none to ask for; a negative count fails and changes
// nothing.
#pragma once

#include <pixkit/gif.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pixkit::test {

class LiteralLzw {
  public:
    static constexpr int MAX_TABLE_CODE = 4095;
    static constexpr int MAX_CODE_WIDTH = 12;
    static constexpr int CODE_UNSET = 4098;
    static constexpr int kCounterLimit = MAX_TABLE_CODE + 3;

    // `data`: the bytes after the code-size byte (the sub-blocks and
    // whatever follows them).
    LiteralLzw(std::vector<unsigned char> data, int min_code_size, int32_t width, int32_t height)
        : input_(std::move(data)), width_(width) {
        BlockBuffer[0] = 0;
        MinCodeSize = min_code_size;
        ClearCodeValue = 1 << MinCodeSize;
        EndCodeValue = ClearCodeValue + 1;
        CodeCounter = EndCodeValue + 1;
        CodeWidth = MinCodeSize + 1;
        WidthLimit = 1 << CodeWidth;
        StackDepth = 0;
        PreviousCode = CODE_UNSET;
        BitCount = 0;
        BitBuffer = 0;
        std::fill(std::begin(PrefixTable), std::end(PrefixTable), CODE_UNSET);
        PixelsLeft = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    }

    // DGifGetLine / DGifGetPixel: 0 or the failure's code.
    int16_t GetLine(unsigned char *row, int32_t length) {
        if (length == 0) length = width_;
        if (length < 0) return DEC_ERR_TOO_MANY_PIXELS;
        if (static_cast<uint32_t>(length) > PixelsLeft) {
            PixelsLeft = 0;
            return DEC_ERR_TOO_MANY_PIXELS;
        }
        PixelsLeft -= static_cast<uint32_t>(length);
        if (int16_t status = ExpandPixels(row, static_cast<uint32_t>(length))) return status;
        if (PixelsLeft == 0) return SkipRest();
        return 0;
    }

    // DGifGetLZCodes: 0 or the failure's code.
    int16_t GetLZCode(int *code) {
        if (int16_t status = NextCode(code)) return status;
        if (*code == EndCodeValue) {
            if (int16_t status = SkipRest()) return status;
            *code = -1;
        } else if (*code == ClearCodeValue) {
            CodeCounter = EndCodeValue + 1;
            CodeWidth = MinCodeSize + 1;
            WidthLimit = 1 << CodeWidth;
        }
        return 0;
    }

    // Bytes of the input read so far.
    std::size_t Position() const { return position_; }

    int MinCodeSize, ClearCodeValue, EndCodeValue, CodeCounter, CodeWidth, WidthLimit;
    int PreviousCode, StackDepth, BitCount;
    uint32_t BitBuffer, PixelsLeft;
    unsigned char BlockBuffer[256] = {};
    unsigned char PixelStack[4095] = {};
    unsigned char SuffixTable[4096] = {};
    int16_t PrefixTable[4096];

  private:
    // A read of `count` bytes; a short one takes what is there and fails.
    bool Read(unsigned char *to, std::size_t count) {
        const std::size_t n = std::min(count, input_.size() - position_);
        std::memcpy(to, input_.data() + position_, n);
        position_ += n;
        return n == count;
    }

    int16_t NextByte(unsigned char *byte) {
        if (BlockBuffer[0] != 0) {
            const unsigned char index = BlockBuffer[1];
            *byte = BlockBuffer[index];
            BlockBuffer[1] = static_cast<unsigned char>(index + 1);
            --BlockBuffer[0];
            return 0;
        }
        if (!Read(BlockBuffer, 1)) return DEC_ERR_READ;
        if (BlockBuffer[0] == 0) return DEC_ERR_READ;
        if (!Read(BlockBuffer + 1, BlockBuffer[0])) return DEC_ERR_READ;
        *byte = BlockBuffer[1];
        BlockBuffer[1] = 2;
        --BlockBuffer[0];
        return 0;
    }

    int16_t NextCode(int *code) {
        while (BitCount < CodeWidth) {
            unsigned char byte;
            if (int16_t status = NextByte(&byte)) return status;
            BitBuffer |= static_cast<uint32_t>(byte) << BitCount;
            BitCount += 8;
        }
        *code = static_cast<int>(BitBuffer & 0xFFFF & ((1u << CodeWidth) - 1));
        BitBuffer >>= CodeWidth;
        BitCount -= CodeWidth;
        ++CodeCounter;
        if (CodeCounter > WidthLimit && CodeWidth < MAX_CODE_WIDTH) {
            WidthLimit *= 2;
            ++CodeWidth;
        }
        CodeCounter = std::min(CodeCounter, kCounterLimit);
        return 0;
    }

    int FirstPixelOf(int code) const {
        for (int steps = 0; code > ClearCodeValue && code <= MAX_TABLE_CODE && steps < 4096; ++steps)
            code = PrefixTable[code];
        return code;
    }

    int16_t ExpandPixels(unsigned char *row, uint32_t n) {
        uint32_t i = 0;
        int depth = StackDepth, previous = PreviousCode;
        while (depth > 0 && i < n) row[i++] = PixelStack[--depth];
        while (i < n) {
            int k;
            if (int16_t status = NextCode(&k)) return status;
            if (k == EndCodeValue) {
                if (i == n - 1 && PixelsLeft == 0) {
                    ++i;
                    continue;
                }
                return DEC_ERR_EARLY_EOF;
            }
            if (k == ClearCodeValue) {
                std::fill(std::begin(PrefixTable), std::end(PrefixTable), CODE_UNSET);
                CodeCounter = EndCodeValue + 1;
                CodeWidth = MinCodeSize + 1;
                WidthLimit = 1 << CodeWidth;
                PreviousCode = previous = CODE_UNSET;
                continue;
            }
            const int slot = CodeCounter - 2;
            if (k < ClearCodeValue) {
                row[i++] = static_cast<unsigned char>(k);
            } else {
                int current = k;
                if (PrefixTable[k] == CODE_UNSET) {
                    if (k != slot || previous == CODE_UNSET) return DEC_ERR_DEFECTIVE_IMAGE;
                    const int p = FirstPixelOf(previous);
                    PixelStack[depth++] = static_cast<unsigned char>(p);
                    SuffixTable[slot] = static_cast<unsigned char>(p);
                    current = previous;
                }
                for (int pushes = 0; current > ClearCodeValue && current <= MAX_TABLE_CODE; ++pushes) {
                    if (pushes == 4093) return DEC_ERR_DEFECTIVE_IMAGE;
                    PixelStack[depth++] = SuffixTable[current];
                    current = PrefixTable[current];
                }
                if (current > MAX_TABLE_CODE) return DEC_ERR_DEFECTIVE_IMAGE;
                PixelStack[depth++] = static_cast<unsigned char>(current);
                while (depth > 0 && i < n) row[i++] = PixelStack[--depth];
            }
            if (previous != CODE_UNSET && slot <= MAX_TABLE_CODE) {
                PrefixTable[slot] = static_cast<int16_t>(previous);
                SuffixTable[slot] = static_cast<unsigned char>(FirstPixelOf(k == slot ? previous : k));
            }
            previous = k;
        }
        PreviousCode = previous;
        StackDepth = depth;
        return 0;
    }

    // DGifGetCodeNext until it hands back none.
    int16_t SkipRest() {
        for (;;) {
            unsigned char length;
            if (!Read(&length, 1)) return DEC_ERR_READ;
            if (length == 0) {
                BlockBuffer[0] = 0;
                PixelsLeft = 0;
                return 0;
            }
            BlockBuffer[0] = length;
            if (!Read(BlockBuffer + 1, length)) return DEC_ERR_READ;
        }
    }

    std::vector<unsigned char> input_;
    std::size_t position_ = 0;
    int32_t width_;
};

} // namespace pixkit::test
