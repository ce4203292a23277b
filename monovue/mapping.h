// Colour to black and white: the luminance of an index, the
// per-index decision of the background and threshold methods, and the
// dither method's DitherBuffer with DitherBand.
#pragma once

#include <pixkit/gif.h>

#include <array>
#include <cstdint>
#include <memory>

#include "screen_buffer.h"
#include "settings.h"

namespace monovue {

// The colour of index v in a map (black past its entries, a grey ramp
// without one).
using viewer::MapEntry;

// The luminance 30 R + 59 G + 11 B, 0..25500.
constexpr int32_t Luminance(GifColorEntry c) { return 30 * c.Red + 59 * c.Green + 11 * c.Blue; }

// The luminance of every index 0..255 under the ActiveColorMap.
using LuminanceTable = std::array<int32_t, 256>;
LuminanceTable MakeLuminanceTable();

// For `method` MAP_BACKGROUND or MAP_THRESHOLD: 1 for the indices that are
// lit with the current settings (InvertBW applied), 0 for the dark ones.
// Any other method gives all 0 (the drawing does not use it).
std::array<unsigned char, 256> MakeDecisionTable(const LuminanceTable &luminance, int16_t method);

// ThresholdLevel after a Delete (+1000) or Insert (-1000) step: held within
// the 16-bit range, and never 0 (0 becomes 1).
int16_t StepThreshold(int16_t level, int delta);

// Four rows of Width cells, one per row of a dither band; a cell is 1 (lit)
// or 0 (dark) before inversion.
class DitherBuffer {
  public:
    // The buffer, or nullptr when a row cannot be allocated; then the two
    // warning tones sound (300 Hz 100 ms, 100 Hz 300 ms).
    static std::unique_ptr<DitherBuffer> Create(int32_t width);

    unsigned char *Row(int r) const { return rows_[static_cast<std::size_t>(r)].get(); }

  private:
    DitherBuffer() = default;
    std::array<pc::HeapBlock<unsigned char[]>, 4> rows_;
};

// Fills rows 0..DitherSize-1 of `dither` from the image rows s..s+N-1 over
// the width W, blocks of N x N aligned to column 0 and row s. Rows past the
// last one of the screen read as the last row, and the columns of a last,
// partial block as the last column, so every cell of the band gets a value
// even on a screen narrower or lower than a block.
void DitherBand(const ScreenBuffer &screen, int32_t s, int32_t W, DitherBuffer &dither,
                const LuminanceTable &luminance);

} // namespace monovue
