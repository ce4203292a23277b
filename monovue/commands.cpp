// The command keys, the information screen and the pixel inspection.
#include "commands.h"

#include <pixkit/viewkeys.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include <pc/console.h>
#include <pc/graphics.h>
#include <pc/video.h>

namespace monovue {

namespace {

// A line of the information screen, formatted into a line of at most 80
// characters (a longer text is cut, so it always fits the screen's row) and
// centred on `row`.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void CenterFormatted(int row, int attribute, const char *format, ...) {
    // Room for 80 characters and the terminating null; vsnprintf cuts at that size and still
    // terminates the text.
    char line[81];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CenterTextLine(line, row, attribute);
}

} // namespace

bool RunCommand(int16_t key, const ScreenBuffer &screen, const GifFileInfo *gif, const DitherBuffer *dither,
                View &view) {
    // View keys come first. ZoomFactor is handed over by reference and changed there, and the
    // redraw answer is passed on as it is; only an empty result reaches the switch below.
    if (const std::optional<bool> redraw =
            viewer::ViewCommand(key, ZoomFactor, view, Frame(screen.Width(), screen.Height())))
        return *redraw;
    switch (key) {
    case 'C':
        InspectColors(screen, view);
        // The inspection puts the screen back itself, so no redraw is needed.
        return false;
    case 'H':
        // Cycles through the sizes 2, 3, 4 and back to 2.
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
        // The information screen leaves graphics mode and enters it again, so the picture must be
        // drawn anew.
        return true;
    // Delete raises the threshold and Insert lowers it. A step of 1000 is just under 4 points of
    // the percentage on the information screen, which is the level divided by 255.
    case KEY_DELETE: ThresholdLevel = StepThreshold(ThresholdLevel, 1000); return true;
    case KEY_INSERT: ThresholdLevel = StepThreshold(ThresholdLevel, -1000); return true;
    default:
        viewer::WarnKey();
        return false;
    }
}

void CenterTextLine(const char *text, int row, int attribute) {
    const int length = static_cast<int>(std::strlen(text));
    // Half the length, rounded up, is taken from column 40: 7 characters start at column 36. A
    // text of 80 characters would give column 0, so the result is held at 1, the first column.
    gotoxy(std::max(1, 40 - (length + 1) / 2), row);
    textattr(attribute);
    cputs(text);
}

void PrintInfoScreen(const GifFileInfo *gif, const DitherBuffer *dither) {
    // Text output needs text mode, so graphics are closed first and InitHercGraphics restores them
    // after the key press. The pointer gif must be valid, while dither may be null and is only
    // tested.
    closegraph();
    constexpr int kNormal = 0x07;
    CenterTextLine("Monovue", 1, 0x70);
    CenterFormatted(3, kNormal, "GIF File - %s", GifFileName);
    CenterFormatted(5, kNormal, "Gif Screen Size = [%d, %d]. Contains %d image(s).", static_cast<int>(gif->ScreenWidth),
                    static_cast<int>(gif->ScreenHeight), static_cast<int>(ImageCount));
    if (gif->ScreenColorMap != nullptr) {
        // The map's length follows from its bits, 4 bits meaning 16 entries. The clamp keeps the
        // shift within 2 to 256 entries, and MapEntry turns a background index beyond them into
        // black.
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
    // The level is stored as percent times 255, so 12750 is shown as 50%.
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

    viewer::WaitForKeyPress();
    InitHercGraphics();
}

void InspectColors(const ScreenBuffer &screen, const View &view) {
    unsigned char *const shown = pc_segment(PC_HERC_PAGE0);
    unsigned char *const saved = pc_segment(PC_HERC_PAGE1);
    // Page 1 serves as the backup of the clean picture, so whatever it held is lost. The cross and
    // the text are drawn on page 0 only.
    std::memcpy(saved, shown, PC_SEGMENT_BYTES);

    // Computed once, as the view and the zoom stay fixed during the inspection. The area ends at
    // the picture's edge, which keeps the row and column lookups below inside the buffer.
    const viewer::CursorArea area = viewer::InspectionArea(view, Frame(screen.Width(), screen.Height()), ZoomFactor);
    int32_t x = area.StartX, y = area.StartY;

    for (;;) {
        // Screen position back to picture pixels: x = 40 with origin 32 and zoom 2 is column 4 of
        // the visible part. Adding the pan gives the column in the whole picture.
        const int32_t column = (x - view.OriginX) / ZoomFactor, row = (y - view.OriginY) / ZoomFactor;
        const int v = screen.Row(view.PanY + row)[view.PanX + column];
        const GifColorEntry color = MapEntry(ActiveColorMap, v);
        char text[80];
        std::snprintf(text, sizeof text, "Color = %d [%d, %d, %d], X = %d, Y = %d.", v, color.Red, color.Green,
                      color.Blue, static_cast<int>(column), static_cast<int>(row));
        // The text goes into the half of the screen away from the cursor, so the horizontal line
        // does not run through it.
        const int ty = y > YMAX / 2 ? 86 : 260;
        // The small viewport limits the clearing to the text's box. The full one must be set again
        // before drawing, because drawing coordinates count from the viewport's corner.
        setviewport(120, ty, 120 + textwidth(text), ty + textheight(text), 1);
        clearviewport();
        setviewport(0, 0, XMAX, YMAX, 1);
        setcolor(1);
        line(0, y, XMAX, y);
        line(x, 0, x, YMAX);
        outtextxy(120, ty, text);

        const int16_t key = GetKey();
        // Restoring comes before the key is examined, so the cross and text vanish on leaving too.
        // The key that ends the inspection is used up: Escape here returns to the viewer and does
        // not end it.
        std::memcpy(shown, saved, PC_SEGMENT_BYTES);
        if (!viewer::MoveCursor(key, area, x, y)) return;
    }
}

} // namespace monovue
