// multivue: the command keys of the display loop, the information screen
// and the cross-hair inspection of single pixels.
#include "multivue.h"

#include <pc/graphics.h>
#include <pixkit/viewkeys.h>

#include <algorithm>
#include <cstdio>

namespace multivue {

namespace {

constexpr int16_t kMaxZoom = 256;
constexpr int kLineBytes = 80; // text lines are formatted into this much

// The two-tone warning of a key without a command.
void WarnKey() {
    Tone(800, 100);
    Tone(300, 200);
}

// The status box of the inspection over the top left corner.
void DrawStatusBox(const char *text) {
    setfillstyle(SOLID_FILL, TextBackColor);
    bar(0, 0, textwidth(text) + 2, textheight(text) + 2);
    setcolor(TextForeColor);
    outtextxy(1, 1, text);
}

void DrawCrossHair(int32_t x, int32_t y, const Geometry &geometry) {
    line(0, y, geometry.XMax, y);
    line(x, 0, x, geometry.YMax);
}

// A digit key of the inspection as the numeric keypad key at its place,
// moving 10 pixels; 0 for any other key.
int16_t KeypadKey(int16_t key) {
    switch (key) {
    case '1': return KEY_END;
    case '2': return KEY_DOWN;
    case '3': return KEY_PGDN;
    case '4': return KEY_LEFT;
    case '6': return KEY_RIGHT;
    case '7': return KEY_HOME;
    case '8': return KEY_UP;
    case '9': return KEY_PGUP;
    default: return 0;
    }
}

} // namespace

bool DoCommand(int16_t key, View &view, const ScreenBuffer &buffer, const Geometry &geometry,
               const GifFileInfo &gif) {
    switch (key) {
    case 'C':
        InspectColors(buffer, geometry, view);
        return true;
    case 'D':
        if (ZoomFactor > 1) {
            ZoomFactor = static_cast<int16_t>(ZoomFactor >> 1);
            ComputeView(view, geometry, ViewChange::ZoomOut, 0, 0);
            return true;
        }
        Tone(1000, 100);
        return false;
    case 'R':
        return true;
    case 'S':
        PrintInfoScreen(gif);
        return true;
    case 'U':
        if (ZoomFactor < kMaxZoom) {
            ZoomFactor = static_cast<int16_t>(ZoomFactor << 1);
            ComputeView(view, geometry, ViewChange::ZoomIn, 0, 0);
            return true;
        }
        Tone(1000, 100);
        return false;
    case KEY_LEFT:
        ComputeView(view, geometry, ViewChange::Pan, -(geometry.XMax / 2), 0);
        return true;
    case KEY_RIGHT:
        ComputeView(view, geometry, ViewChange::Pan, geometry.XMax / 2, 0);
        return true;
    case KEY_UP:
        ComputeView(view, geometry, ViewChange::Pan, 0, -(geometry.YMax / 2));
        return true;
    case KEY_DOWN:
        ComputeView(view, geometry, ViewChange::Pan, 0, geometry.YMax / 2);
        return true;
    default:
        WarnKey();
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
        const int entries = 1 << gif.ScreenBitsPerPixel;
        const GifColorEntry background = gif.BackgroundColor >= 0 && gif.BackgroundColor < entries
                                             ? gif.ScreenColorMap[gif.BackgroundColor]
                                             : GifColorEntry{0, 0, 0};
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
    // One whole key press, the scan code of an extended key included.
    if (GetRawKey() == 0) GetRawKey();
}

void InspectColors(const ScreenBuffer &buffer, const Geometry &geometry, const View &view) {
    const int64_t zoom = ZoomFactor;
    const int64_t x_end = view.OriginX + zoom * (geometry.Width - view.PanX);
    const int64_t y_end = view.OriginY + zoom * (geometry.ShownRows - view.PanY);
    // The screen pixels that show picture pixels.
    const auto x_last = static_cast<int32_t>(std::min<int64_t>(x_end - 1, geometry.XMax));
    const auto y_last = static_cast<int32_t>(std::min<int64_t>(y_end - 1, geometry.YMax));
    // Nothing shown (no row could be read): nothing to inspect.
    if (x_last < view.OriginX || y_last < view.OriginY) return;
    auto x = static_cast<int32_t>((view.OriginX + std::min<int64_t>(x_end, geometry.XMax)) / 2);
    auto y = static_cast<int32_t>((view.OriginY + std::min<int64_t>(y_end, geometry.YMax)) / 2);

    setwritemode(XOR_PUT);
    for (;;) {
        const int32_t dx = static_cast<int32_t>((x - view.OriginX) / zoom);
        const int32_t dy = static_cast<int32_t>((y - view.OriginY) / zoom);
        const unsigned char value = buffer.Row(view.PanY + dy)[view.PanX + dx];
        const GifColorEntry color = ActiveColor(value);
        char text[kLineBytes];
        std::snprintf(text, sizeof text, "Color = %3d [%3d, %3d, %3d], X = %3d, Y = %3d", value, color.Red,
                      color.Green, color.Blue, dx, dy);
        DrawStatusBox(text);
        DrawCrossHair(x, y, geometry);
        int16_t key = GetKey();
        DrawCrossHair(x, y, geometry);

        int32_t step = 1;
        if (const int16_t keypad = KeypadKey(key); keypad != 0) {
            key = keypad;
            step = 10;
        }
        switch (key) {
        case KEY_LEFT: x -= step; break;
        case KEY_RIGHT: x += step; break;
        case KEY_UP: y -= step; break;
        case KEY_DOWN: y += step; break;
        case KEY_HOME: x -= step; y -= step; break;
        case KEY_END: x -= step; y += step; break;
        case KEY_PGUP: x += step; y -= step; break;
        case KEY_PGDN: x += step; y += step; break;
        default:
            setwritemode(COPY_PUT);
            return;
        }
        x = std::clamp(x, view.OriginX, x_last);
        y = std::clamp(y, view.OriginY, y_last);
    }
}

} // namespace multivue
