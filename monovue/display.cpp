// The display phase: drawing into the Hercules memory, and the display loop.
#include "display.h"

#include <pixkit/viewkeys.h>

#include <array>
#include <cstdint>

#include <pc/graphics.h>
#include <pc/video.h>

#include "commands.h"
#include "settings.h"
#include "view.h"

namespace monovue {

namespace {

// One screen row at `out` from the source row: each value through the
// decision table `lit`, or, without one, dither cells (0 or 1) inverted by
// `invert`; each pixel ZoomFactor times, from the view's first column.
void DrawRow(unsigned char *out, const unsigned char *lit, unsigned char invert, const unsigned char *source,
             int32_t W, const View &view) {
    const int32_t Z = ZoomFactor;
    int32_t x = view.PanX, sx = view.OriginX, column_repeat = Z, k = 0;
    uint8_t accumulator = 0;
    while (x < W && sx <= XMAX) {
        const unsigned char bit = lit == nullptr ? static_cast<unsigned char>(source[x] ^ invert) : lit[source[x]];
        accumulator = static_cast<uint8_t>(accumulator << 1 | bit);
        if (++k == 8) {
            *out++ = accumulator;
            sx += 8;
            k = 0;
        }
        if (--column_repeat == 0) {
            ++x;
            column_repeat = Z;
        }
    }
    if (sx < XMAX) *out = static_cast<uint8_t>(accumulator << (8 - k));
}

} // namespace

void DrawScreen(const ScreenBuffer &screen, DitherBuffer *dither, const View &view) {
    cleardevice();
    const int32_t W = screen.Width(), H = screen.Height();
    const int32_t Z = ZoomFactor, N = DitherSize;
    // Without a DitherBuffer the dither method draws as the threshold
    // method does, so that the picture still shows.
    const int16_t method = MappingMethod == MAP_DITHER && dither == nullptr ? int16_t{MAP_THRESHOLD} : MappingMethod;
    const LuminanceTable luminance = MakeLuminanceTable();
    const std::array<unsigned char, 256> lit = MakeDecisionTable(luminance, method);
    const unsigned char invert = InvertBW != 0 ? 1 : 0;
    unsigned char *const page = pc_segment(PC_HERC_PAGE0);

    int32_t y = view.PanY, sy = view.OriginY;
    int32_t row_repeat = Z, band_countdown = 0, band_row = 0;
    while (y < H && sy <= YMAX) {
        unsigned char *out = page + (sy % 4) * PC_HERC_BANK_BYTES + (sy / 4) * PC_HERC_ROW_BYTES + view.OriginX / 8;
        if (KeyWaiting() != 0 && GetKey() == ' ') return;

        // The row's source: the image row, whose values map through the
        // table, or a band row of dither cells.
        const unsigned char *source = nullptr;
        bool cells = false;
        if (method == MAP_BACKGROUND || method == MAP_THRESHOLD) {
            source = screen.Row(y);
        } else if (method == MAP_DITHER) {
            if (band_countdown == 0) {
                int32_t s = y < H - N ? y : H - N;
                if (s < 0) s = 0; // a screen lower than a block
                DitherBand(screen, s, W, *dither, luminance);
                band_countdown = N - 1;
                band_row = 0;
            } else {
                --band_countdown;
            }
            source = dither->Row(band_row++);
            cells = true;
        }

        if (source != nullptr) DrawRow(out, cells ? nullptr : lit.data(), invert, source, W, view);

        if (--row_repeat == 0) {
            ++y;
            row_repeat = Z;
        }
        ++sy;
    }
}

void DisplayScreen(const ScreenBuffer &screen, GifFileInfo *gif) {
    InitHercGraphics();
    View view;
    ComputeView(view, ViewChange::Initial, 0, 0, screen.Width(), screen.Height());
    const std::unique_ptr<DitherBuffer> dither = DitherBuffer::Create(screen.Width());

    viewer::CommandLoop([&] { DrawScreen(screen, dither.get(), view); },
                        [&](int16_t key) { return RunCommand(key, screen, gif, dither.get(), view); });
    closegraph();
}

} // namespace monovue
