// The command keys, the information screen and the pixel inspection.
#include "commands.h"

#include <pixkit/viewkeys.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <pc/console.h>
#include <pc/graphics.h>
#include <pc/video.h>

namespace {

// Carries out one key press of the viewer. RunCommand changes the shared display settings (zoom,
// dither size, inversion, mapping, threshold) or the view, and hands 'S' to the text-mode
// information screen and 'C' to the crosshair inspection. The information screen leaves graphics
// mode and sets it up again before returning; the inspection draws over the picture and puts it
// back from a copy after each key.
constexpr int16_t kZoomLimit = 256;

void Warn() {
    Tone(800, 100);
    Tone(300, 200);
}

// A line of the information screen, formatted into a line of at most 80
// characters (a longer text is cut, so it always fits the screen's row) and
// centred on `row`.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void CenterFormatted(int row, int attribute, const char *format, ...) {
    char line[81];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CenterTextLine(line, row, attribute);
}

// The digits of a numeric keypad, as the inspection reads them.
int16_t KeypadKey(int16_t key) {
    // '5' has no direction and passes through unchanged, so in InspectColors it ends the
    // inspection like other unlisted keys.
    switch (key) {
    case '1': return KEY_END;
    case '2': return KEY_DOWN;
    case '3': return KEY_PGDN;
    case '4': return KEY_LEFT;
    case '6': return KEY_RIGHT;
    case '7': return KEY_HOME;
    case '8': return KEY_UP;
    case '9': return KEY_PGUP;
    default: return key;
    }
}

} // namespace

// Expects keys as GetKey delivers them, with letters already in upper case. The result is true
// after a change of setting or view and for 'R' and 'S'; it is false when the zoom is at its
// limit, the key is unknown or the inspection has ended. A pan gives true whatever ComputeView
// makes of it.
bool RunCommand(int16_t key, const ScreenBuffer &screen, const GifFileInfo *gif, const DitherBuffer *dither,
                ViewState &view) {
    const int32_t W = screen.Width(), H = screen.Height();
    switch (key) {
    case 'C':
        InspectColors(screen, view);
        return false;
    case 'D':
        if (ZoomFactor > 1) {
            // The new factor is stored before ComputeView runs, since the call does not pass it.
            ZoomFactor = static_cast<int16_t>(ZoomFactor >> 1);
            ComputeView(view, ViewChange::ZoomOut, 0, 0, W, H);
            return true;
        }
        Tone(1000, 100);
        return false;
    case 'H':
        // Cycles 2, 3, 4 and back to 2.
        DitherSize = static_cast<int16_t>(DitherSize + 1 > 4 ? 2 : DitherSize + 1);
        return true;
    case 'I':
        InvertBW = static_cast<int16_t>(1 - InvertBW);
        return true;
    case 'M':
        MappingMethod = static_cast<int16_t>((MappingMethod + 1) % 3);
        return true;
    case 'R':
        return true;
    case 'S':
        PrintInfoScreen(gif, dither);
        return true;
    case 'U':
        // Doubling stops at 256: 128 still goes to 256, and the next press only sounds the tone.
        if (ZoomFactor < kZoomLimit) {
            ZoomFactor = static_cast<int16_t>(ZoomFactor * 2);
            ComputeView(view, ViewChange::ZoomIn, 0, 0, W, H);
            return true;
        }
        Tone(1000, 100);
        return false;
    case KEY_LEFT: ComputeView(view, ViewChange::Pan, -(XMAX / 2), 0, W, H); return true;
    case KEY_RIGHT: ComputeView(view, ViewChange::Pan, XMAX / 2, 0, W, H); return true;
    case KEY_UP: ComputeView(view, ViewChange::Pan, 0, -(YMAX / 2), W, H); return true;
    case KEY_DOWN: ComputeView(view, ViewChange::Pan, 0, YMAX / 2, W, H); return true;
    case KEY_DELETE: ThresholdLevel = StepThreshold(ThresholdLevel, 1000); return true;
    case KEY_INSERT: ThresholdLevel = StepThreshold(ThresholdLevel, -1000); return true;
    default:
        Warn();
        return false;
    }
}

void CenterTextLine(const char *text, int row, int attribute) {
    const int length = static_cast<int>(std::strlen(text));
    // Columns count from 1. A text of 7 characters starts at 40 - 4 = 36; one of 80 would give 0,
    // which max lifts to 1.
    gotoxy(std::max(1, 40 - (length + 1) / 2), row);
    textattr(attribute);
    cputs(text);
}

void PrintInfoScreen(const GifFileInfo *gif, const DitherBuffer *dither) {
    // The text calls below need text mode, so graphics is closed first.
    closegraph();
    constexpr int kNormal = 0x07;
    CenterTextLine("Monovue", 1, 0x70);
    CenterFormatted(3, kNormal, "GIF File - %s", GifFileName);
    CenterFormatted(5, kNormal, "Gif Screen Size = [%d, %d]. Contains %d image(s).", static_cast<int>(gif->ScreenWidth),
                    static_cast<int>(gif->ScreenHeight), static_cast<int>(ImageCount));
    if (gif->ScreenColorMap != nullptr) {
        // The map length is 2 to the power of the bits, held between 2 and 256 entries: 4 bits
        // give 16, and 0 bits are treated as 1.
        const ColorMapRef screen_map{gif->ScreenColorMap, int32_t{1} << std::clamp<int>(gif->ScreenBitsPerPixel, 1, 8)};
        const GifColorEntry background = MapEntry(screen_map, gif->BackgroundColor);
        CenterFormatted(7, kNormal, "Has Screen Color map of %d bits. BackGround = [%d, %d, %d]",
                        static_cast<int>(gif->ScreenBitsPerPixel), background.Red, background.Green, background.Blue);
    } else {
        CenterTextLine("No Screen color map.", 7, kNormal);
    }
    if (gif->ImageColorMap != nullptr)
        CenterFormatted(9, kNormal, "Has Image map of %d bits (last image). Image is %s.",
                        static_cast<int>(gif->ImageBitsPerPixel),
                        gif->ImageInterlace != 0 ? "interlaced" : "non interlaced");
    else
        CenterTextLine("No Image color map.", 9, kNormal);
    // The level is divided by 255 to show a percentage: 12750 prints as 50%.
    CenterFormatted(11, kNormal, "Color to BW threshold level - %d%%.\n", ThresholdLevel / 255);
    CenterTextLine("Color To BW mapping:", 15, kNormal);
    switch (MappingMethod) {
    case MAP_BACKGROUND: CenterTextLine("Color != BackGround", 16, kNormal); break;
    case MAP_THRESHOLD: CenterTextLine(".3 * R + .59 * G + .11 * B > threshold", 16, kNormal); break;
    case MAP_DITHER:
        CenterFormatted(16, kNormal, ".3 * R + .59 * G + .11 * B dithered (Size = %d).", static_cast<int>(DitherSize));
        break;
    default: break;
    }
    CenterFormatted(18, kNormal, "Dither Buffer %s (Size = %d), Zoom = %d.",
                    dither != nullptr ? "allocated succesfully" : "not allocated (failed)", static_cast<int>(DitherSize),
                    static_cast<int>(ZoomFactor));
    CenterTextLine("Press anything to continue:", 23, 0x90);

    // Without the second read the scan code would stay pending and be taken as the viewer's next
    // key.
    if (GetRawKey() == 0) GetRawKey(); // an extended key: take its scan code too
    InitHercGraphics();
}

void InspectColors(const ScreenBuffer &screen, const ViewState &view) {
    // Page 1 serves as the backup of the visible page 0, so whatever it held before is
    // overwritten.
    unsigned char *const shown = pc_segment(PC_HERC_PAGE0);
    unsigned char *const saved = pc_segment(PC_HERC_PAGE1);
    std::memcpy(saved, shown, PC_SEGMENT_BYTES);

    const int64_t Z = ZoomFactor;
    const int64_t W = screen.Width(), H = screen.Height();
    // The screen position just past the picture's right edge. With OriginX 0, zoom 2, width 320
    // and PanX 100 it is 440, so x_max is 439 unless XMAX is smaller, and the crosshair starts at
    // 220 if XMAX allows.
    const int64_t xe = view.OriginX + Z * (W - view.PanX);
    const int64_t ye = view.OriginY + Z * (H - view.PanY);
    const int32_t x_min = view.OriginX, y_min = view.OriginY;
    const auto x_max = static_cast<int32_t>(std::min<int64_t>(xe - 1, XMAX));
    const auto y_max = static_cast<int32_t>(std::min<int64_t>(ye - 1, YMAX));
    auto x = static_cast<int32_t>((view.OriginX + std::min<int64_t>(xe, XMAX)) / 2);
    auto y = static_cast<int32_t>((view.OriginY + std::min<int64_t>(ye, YMAX)) / 2);

    for (;;) {
        // Undoes the zoom to find the image pixel under the crosshair: x = 220 at zoom 2 with
        // OriginX 0 is column 110 of the view, and adding PanX 100 reads column 210 of the buffer.
        // The value comes from the image data, not from the black and white dots on the screen.
        const int32_t column = (x - view.OriginX) / ZoomFactor, row = (y - view.OriginY) / ZoomFactor;
        const int v = screen.Row(view.PanY + row)[view.PanX + column];
        const GifColorEntry color = MapEntry(ActiveColorMap, v);
        char text[80];
        std::snprintf(text, sizeof text, "Color = %d [%d, %d, %d], X = %d, Y = %d.", v, color.Red, color.Green,
                      color.Blue, static_cast<int>(column), static_cast<int>(row));
        // The text goes in the half away from the crosshair, so that the horizontal line does not
        // run through it.
        const int ty = y > YMAX / 2 ? 86 : 260;
        setviewport(120, ty, 120 + textwidth(text), ty + textheight(text), 1);
        clearviewport();
        // Drawing coordinates are relative to the viewport, so the full screen must be set again
        // before the lines and the text are drawn.
        setviewport(0, 0, XMAX, YMAX, 1);
        setcolor(1);
        line(0, y, XMAX, y);
        line(x, 0, x, YMAX);
        outtextxy(120, ty, text);

        int16_t key = GetKey();
        // Restoring before the key is examined wipes crosshair and text on every path, including
        // the return below.
        std::memcpy(shown, saved, PC_SEGMENT_BYTES);
        // Must be worked out before KeypadKey turns digits into arrow codes: '4' moves 10 pixels,
        // the left arrow 1.
        const int step = key >= '1' && key <= '9' && key != '5' ? 10 : 1;
        key = KeypadKey(key);
        switch (key) {
        case KEY_LEFT: x -= step; break;
        case KEY_RIGHT: x += step; break;
        case KEY_UP: y -= step; break;
        case KEY_DOWN: y += step; break;
        case KEY_HOME: x -= step; y -= step; break;
        case KEY_END: x -= step; y += step; break;
        case KEY_PGUP: x += step; y -= step; break;
        case KEY_PGDN: x += step; y += step; break;
        default: return;
        }
        // Keeps the crosshair on the visible picture, and with it the row and column of the next
        // lookup inside the buffer.
        x = std::clamp(x, x_min, x_max);
        y = std::clamp(y, y_min, y_max);
    }
}
