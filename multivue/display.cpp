// multivue: drawing the screen buffer, and the display loop.
#include "display.h"

#include <pc/graphics.h>
#include <pc/heap.h>
#include <pixkit/viewer.h>
#include <pixkit/viewkeys.h>

#include <algorithm>
#include <cstring>

#include "commands.h"
#include "settings.h"

namespace multivue {

namespace {

constexpr int kImageHeaderBytes = 4; // width - 1, height - 1, 16 bits each

// A key typed during a drawing: true when it is the space bar, which stops
// the drawing; any other key is dropped.
bool StopRequested() { return KeyWaiting() && GetKey() == ' '; }

// 256-colour modes: each screen row composed in a row image and put whole.
// The drawn area ends at column XMax - 1 at most.
void DrawRows(const ScreenBuffer &buffer, const Geometry &geometry, const View &view) {
    const int32_t zoom = ZoomFactor, width = geometry.Width, height = geometry.ShownRows;
    int64_t length = int64_t{width} * zoom;
    if (length + view.OriginX > geometry.XMax) length = geometry.XMax - view.OriginX;
    if (length <= 0) return;
    const auto row_length = static_cast<int32_t>(length);
    const unsigned bytes = imagesize(view.OriginX, view.OriginY, view.OriginX + row_length - 1, view.OriginY);
    pc::HeapBlock<unsigned char[]> image(bytes != 0 ? static_cast<unsigned char *>(pc_malloc(bytes)) : nullptr);
    if (!image) Abort("Failed to allocate memory required, aborted.", viewer::EXIT_SETUP);
    getimage(view.OriginX, view.OriginY, view.OriginX + row_length - 1, view.OriginY, image.get());
    unsigned char *const pixels = image.get() + kImageHeaderBytes;

    int32_t y = view.PanY, sy = view.OriginY;
    while (sy < geometry.YMax && y < height) {
        const unsigned char *source = buffer.Row(y) + view.PanX;
        const int32_t available = width - view.PanX; // picture pixels from PanX on
        if (zoom == 1) {
            std::memcpy(pixels, source, static_cast<std::size_t>(std::min(row_length, available)));
        } else {
            int32_t x = 0;
            for (int32_t filled = 0; filled < row_length && x < available; ++x)
                for (int32_t repeat = 0; repeat < zoom && filled < row_length; ++repeat) pixels[filled++] = source[x];
        }
        ++y;
        if (StopRequested()) return;
        for (int32_t repeat = 0; repeat < zoom; ++repeat) putimage(view.OriginX, sy++, image.get(), COPY_PUT);
    }
}

// Every other mode: one putpixel per screen pixel, up to the screen's last
// column and row.
void DrawPixels(const ScreenBuffer &buffer, const Geometry &geometry, const View &view) {
    const int32_t zoom = ZoomFactor;
    int32_t y = view.PanY, sy = view.OriginY, row_repeat = zoom;
    while (y < geometry.ShownRows && sy <= geometry.YMax) {
        if (StopRequested()) return;
        const unsigned char *row = buffer.Row(y);
        int32_t x = view.PanX, sx = view.OriginX, column_repeat = zoom;
        while (x < geometry.Width && sx <= geometry.XMax) {
            putpixel(sx, sy, row[x]);
            ++sx;
            if (--column_repeat == 0) {
                ++x;
                column_repeat = zoom;
            }
        }
        if (--row_repeat == 0) {
            ++y;
            row_repeat = zoom;
        }
        ++sy;
    }
}

} // namespace

void DrawScreen(const ScreenBuffer &buffer, const Geometry &geometry, const View &view) {
    cleardevice();
    if (getmaxcolor() + 1 == 256)
        DrawRows(buffer, geometry, view);
    else
        DrawPixels(buffer, geometry, view);
}

void DisplayScreen(const ScreenBuffer &buffer, const Geometry &geometry, const GifFileInfo &gif) {
    View view;
    ComputeView(view, geometry, ViewChange::Initial, 0, 0);
    viewer::CommandLoop([&] { DrawScreen(buffer, geometry, view); },
                        [&](int16_t key) { return DoCommand(key, view, buffer, geometry, gif); });
}

} // namespace multivue
