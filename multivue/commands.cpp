// multivue: the command keys of the display loop, the information screen
// and the cross-hair inspection of single pixels.
#include "commands.h"

#include <pc/graphics.h>
#include <pixkit/viewer.h>
#include <pixkit/viewkeys.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "settings.h"

namespace multivue {

namespace {

constexpr int kLineBytes = 80; // text lines are formatted into this much

void DrawCrossHair(int32_t x, int32_t y, const Geometry &geometry) {
    line(0, y, geometry.XMax, y);
    line(x, 0, x, geometry.YMax);
}

} // namespace

bool DoCommand(int16_t key, View &view, const ScreenBuffer &buffer, const Geometry &geometry,
               const GifFileInfo &gif) {
    if (const std::optional<bool> redraw = viewer::ViewCommand(key, ZoomFactor, view, Frame(geometry)))
        return *redraw;
    switch (key) {
    case 'C':
        InspectColors(buffer, geometry, view);
        return true;
    case 'R':
        return true;
    case 'S':
        PrintInfoScreen(gif);
        return true;
    default:
        viewer::WarnKey();
        return false;
    }
}

void DrawTextLine(const char *text, int y) {
    setfillstyle(SOLID_FILL, TextBackColor);
    bar(0, y, textwidth(text) + 2, y + textheight(text) + 2);
    setcolor(TextForeColor);
    outtextxy(1, y + 1, text);
}

void PrintInfoScreen(const GifFileInfo &gif) {
    // A file name too long for the line is cut at the line's end.
    char text[kLineBytes];
    DrawTextLine(kProgramName, 1);
    std::snprintf(text, sizeof text, "GIF File - %s.", GifFileName);
    DrawTextLine(text, 10);
    std::snprintf(text, sizeof text, "Gif Screen Size = [%d, %d]. Contains %d image(s).", gif.ScreenWidth,
                  gif.ScreenHeight, ImageCount);
    DrawTextLine(text, 20);
    if (gif.ScreenColorMap != nullptr) {
        // The background's colour as the map has it; black for an index
        // beyond the map's entries.
        const GifColorEntry background =
            viewer::MapEntry({gif.ScreenColorMap, 1 << gif.ScreenBitsPerPixel}, gif.BackgroundColor);
        std::snprintf(text, sizeof text, "Has Screen Color map of %d bits. BackGround = [%d, %d, %d].",
                      gif.ScreenBitsPerPixel, background.Red, background.Green, background.Blue);
    } else {
        std::snprintf(text, sizeof text, "No Screen color map.");
    }
    DrawTextLine(text, 30);
    if (gif.ImageColorMap != nullptr)
        std::snprintf(text, sizeof text, "Has Image map of %d bits (last image). Image is %s.", gif.ImageBitsPerPixel,
                      gif.ImageInterlace ? "interlaced" : "non interlaced");
    else
        std::snprintf(text, sizeof text, "No Image color map.");
    DrawTextLine(text, 40);
    DrawTextLine("Press anything to continue:", 60);
    viewer::WaitForKeyPress();
}

void InspectColors(const ScreenBuffer &buffer, const Geometry &geometry, const View &view) {
    const int64_t zoom = ZoomFactor;
    const viewer::CursorArea area = viewer::InspectionArea(view, Frame(geometry), ZoomFactor);
    // Nothing shown (no row could be read): nothing to inspect.
    if (area.XLast < area.XFirst || area.YLast < area.YFirst) return;
    int32_t x = area.StartX, y = area.StartY;

    setwritemode(XOR_PUT);
    for (;;) {
        const int32_t dx = static_cast<int32_t>((x - view.OriginX) / zoom);
        const int32_t dy = static_cast<int32_t>((y - view.OriginY) / zoom);
        const unsigned char value = buffer.Row(view.PanY + dy)[view.PanX + dx];
        const GifColorEntry color = ActiveColor(value);
        char text[kLineBytes];
        std::snprintf(text, sizeof text, "Color = %3d [%3d, %3d, %3d], X = %3d, Y = %3d", value, color.Red,
                      color.Green, color.Blue, dx, dy);
        DrawTextLine(text, 0); // the status box, over the top left corner
        DrawCrossHair(x, y, geometry);
        const int16_t key = GetKey();
        DrawCrossHair(x, y, geometry);
        if (!viewer::MoveCursor(key, area, x, y)) {
            setwritemode(COPY_PUT);
            return;
        }
    }
}

} // namespace multivue
