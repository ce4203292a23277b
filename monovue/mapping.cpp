// Colour to black and white.
#include "mapping.h"

#include <pixkit/viewkeys.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace monovue {

namespace {

// The ordered dither matrices, row i for row i of a band, column j for
// column j of a block; each holds 1..N*N once.
constexpr int8_t kDither2[2][2] = {{1, 3}, {4, 2}};
constexpr int8_t kDither3[3][3] = {{7, 9, 5}, {2, 1, 4}, {6, 3, 8}};
constexpr int8_t kDither4[4][4] = {{1, 9, 3, 11}, {13, 5, 15, 7}, {4, 12, 2, 10}, {16, 8, 14, 6}};

int MatrixValue(int n, int i, int j) {
    switch (n) {
    case 2: return kDither2[i][j];
    case 3: return kDither3[i][j];
    default: return kDither4[i][j];
    }
}

} // namespace

LuminanceTable MakeLuminanceTable() {
    LuminanceTable table{};
    for (int v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = Luminance(MapEntry(ActiveColorMap, v));
    return table;
}

// The threshold test is strict: at level 5000 pure red (30 * 255 = 7650) is lit and pure blue (11
// * 255 = 2805) dark, while a luminance of exactly 5000 stays dark.
std::array<unsigned char, 256> MakeDecisionTable(const LuminanceTable &luminance, int16_t method) {
    std::array<unsigned char, 256> lit{};
    for (int v = 0; v < 256; ++v) {
        bool on = false;
        if (method == MAP_BACKGROUND)
            on = v != BackgroundIndex;
        else if (method == MAP_THRESHOLD)
            on = luminance[static_cast<std::size_t>(v)] > ThresholdLevel;
        else
            continue;
        lit[static_cast<std::size_t>(v)] = static_cast<unsigned char>(on != (InvertBW != 0));
    }
    return lit;
}

// Adding in 32 bits before clamping keeps 32000 + 1000 from wrapping; it gives 32767. A result of
// 0 becomes 1 because DitherBand divides by the level.
int16_t StepThreshold(int16_t level, int delta) {
    const int32_t next = std::clamp<int32_t>(int32_t{level} + delta, std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max());
    return static_cast<int16_t>(next == 0 ? 1 : next);
}

std::unique_ptr<DitherBuffer> DitherBuffer::Create(int32_t width) {
    std::unique_ptr<DitherBuffer> dither(new DitherBuffer());
    // All four rows are allocated whatever DitherSize is, so one buffer serves block sides 2, 3
    // and 4.
    for (auto &row : dither->rows_) {
        row.reset(width > 0 ? static_cast<unsigned char *>(pc_malloc(static_cast<std::size_t>(width))) : nullptr);
        if (!row) {
            Tone(300, 100);
            Tone(100, 300);
            return nullptr;
        }
    }
    return dither;
}

// Each block's luminance sum becomes a level, and cells whose matrix value does not exceed it are
// lit. With side 2 and ThresholdLevel 5000, a sum of 51000 gives 20, then 100000 / 50000 = 2,
// lighting the diagonal cells valued 1 and 2; a white block (102000) gives 4, lighting all.
void DitherBand(const ScreenBuffer &screen, int32_t s, int32_t W, DitherBuffer &dither,
                const LuminanceTable &luminance) {
    const int n = DitherSize;
    const int32_t last_row = screen.Height() - 1, last_column = W - 1;
    const unsigned char *rows[4];
    for (int i = 0; i < n; ++i) rows[i] = screen.Row(std::min(s + i, last_row));
    const int32_t divisor = int32_t{ThresholdLevel} * 10;
    for (int32_t x0 = 0; x0 < W; x0 += n) {
        int32_t sum = 0;
        // With W = 5 and side 2, the last block counts column 4 twice, so its sum still holds four
        // samples and scales like a full block's.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) sum += luminance[rows[i][std::min(x0 + j, last_column)]];
        const int32_t level = ((sum / 2550) * 5000) / divisor;
        for (int i = 0; i < n; ++i) {
            unsigned char *cells = dither.Row(i);
            for (int j = 0; j < n && x0 + j < W; ++j)
                cells[x0 + j] = static_cast<unsigned char>(MatrixValue(n, i, j) <= level ? 1 : 0);
        }
    }
}

} // namespace monovue
