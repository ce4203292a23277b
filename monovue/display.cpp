// The display phase: graphics mode, the view, drawing into the Hercules
// memory, and the display loop.
#include "display.h"

#include <pixkit/viewkeys.h>

#include <array>
#include <cstdint>

#include <pc/graphics.h>
#include <pc/video.h>

#include "commands.h"

namespace {

// One axis of the view: `size` image pixels at zoom z on a screen whose last
// pixel is `last`; pan and origin are updated for the change `kind`.
void ComputeAxis(int32_t &pan, int32_t &origin, ViewChange kind, int32_t step, int32_t size, int32_t last) {
    const int64_t z = ZoomFactor;
    const int64_t span = int64_t{size} * z;
    // When the whole axis fits, pan is 0 and the image is centred: 320 columns at zoom 2 span 640,
    // so the origin is (719 - 640) / 2 = 39. An exact fit of 720 gives -1 / 2, which truncates to
    // 0.
    if (span <= last + 1) {
        pan = 0;
        origin = static_cast<int32_t>((last - span) / 2);
        return;
    }
    int64_t next = pan;
    switch (kind) {
    case ViewChange::Initial: next = 0; break;
    // z is already the new zoom, so both zoom kinds shift pan by half the change in visible
    // pixels, which roughly holds the centre. Going from zoom 1 to 2 adds 719 / 4 = 179 columns.
    case ViewChange::ZoomIn: next += last / (2 * z); break;
    case ViewChange::ZoomOut: next -= last / (4 * z); break;
    case ViewChange::Pan: next += step; break;
    }
    if (next < 0) next = 0;
    // Pulls pan back when the image would end before the screen does. The span exceeds the screen
    // here, so the result cannot be negative. Rounding down keeps the screen filled: 200 columns
    // at zoom 7 give 680 / 7 = 97, and the remaining 103 * 7 = 721 cover 720.
    if ((size - next) * z < last + 1) next = (span - (last + 1)) / z;
    pan = static_cast<int32_t>(next);
    origin = 0;
}

} // namespace

void InitHercGraphics() {
    if (registerbgidriver(Herc_driver) < 0) Abort("Cannt register graphic device.", EXIT_SETUP);
    int driver = HERCMONO, mode = HERCMONOHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) Abort("Graphics System Error (No Hercules!?).", EXIT_SETUP);
}

void ComputeView(ViewState &view, ViewChange kind, int32_t dx, int32_t dy, int32_t W, int32_t H) {
    dx /= ZoomFactor;
    dy /= ZoomFactor;
    ComputeAxis(view.PanX, view.OriginX, kind, dx, W, XMAX);
    ComputeAxis(view.PanY, view.OriginY, kind, dy, H, YMAX);
    // DrawScreen starts each row on a whole byte, OriginX / 8, so the origin drops to a multiple
    // of 8, for example from 39 to 32.
    view.OriginX &= ~7;
}

void DrawScreen(const ScreenBuffer &screen, DitherBuffer *dither, const ViewState &view) {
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
        // The Hercules memory interleaves the rows over four banks: screen row 5 is row 1 of bank
        // 1.
        unsigned char *out = page + (sy % 4) * PC_HERC_BANK_BYTES + (sy / 4) * PC_HERC_ROW_BYTES + view.OriginX / 8;
        if (KeyWaiting() != 0 && GetKey() == ' ') return;

        // The row's source: the image row, whose values map through the
        // table, or a band row of dither cells.
        const unsigned char *source = nullptr;
        bool cells = false;
        if (method == MAP_BACKGROUND || method == MAP_THRESHOLD) {
            source = screen.Row(y);
        } else if (method == MAP_DITHER) {
            // The countdown runs over screen rows, not image rows, so one band serves N screen
            // rows at any zoom before the next is built from the y then reached.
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

        if (source != nullptr) {
            int32_t x = view.PanX, sx = view.OriginX, column_repeat = Z, k = 0;
            uint8_t accumulator = 0;
            while (x < W && sx <= XMAX) {
                const unsigned char bit = cells ? static_cast<unsigned char>(source[x] ^ invert) : lit[source[x]];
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
            // The image ended inside a byte: its k bits move to the top, which pushes out bits
            // left from the previous byte and pads with dark ones. With k = 3 the shift is 5. A
            // row that filled the screen has sx = 720 and writes nothing more.
            if (sx < XMAX) *out = static_cast<uint8_t>(accumulator << (8 - k));
        }

        if (--row_repeat == 0) {
            ++y;
            row_repeat = Z;
        }
        ++sy;
    }
}

void DisplayScreen(const ScreenBuffer &screen, GifFileInfo *gif) {
    InitHercGraphics();
    ViewState view;
    ComputeView(view, ViewChange::Initial, 0, 0, screen.Width(), screen.Height());
    // The buffer has four rows, enough for the largest DitherSize, and serves every redraw. A
    // nullptr is passed on, and DrawScreen then falls back to the threshold method.
    const std::unique_ptr<DitherBuffer> dither = DitherBuffer::Create(screen.Width());

    bool redraw = true;
    for (;;) {
        if (redraw && KeyWaiting() == 0) {
            DrawScreen(screen, dither.get(), view);
            Tone(2000, 200);
        }
        const int16_t key = GetKey();
        if (key == KEY_ESC) break;
        redraw = RunCommand(key, screen, gif, dither.get(), view);
    }
    closegraph();
}
