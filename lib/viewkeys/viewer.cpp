// What the two viewers do alike.
#include "pixkit/viewer.h"

#include <pixkit/getarg.h>
#include <pixkit/gif.h>
#include <pixkit/qprintf.h>
#include <pixkit/viewkeys.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pc/heap.h>
#include <pc/monitor.h>
#include <pc/runtime.h>

namespace viewer {

namespace {

// ViewCommand doubles or halves the zoom, so starting from 1 it passes 2, 4, 8 and so on up to
// this value, where a further zoom-in is refused.
constexpr int16_t kZoomLimit = 256;

// One axis of the view: `size` picture pixels at `zoom` on a screen whose
// last pixel is `last`; `step` is the pan in picture pixels.
void PlaceAxis(int32_t &pan, int32_t &origin, int64_t size, int32_t last, int64_t zoom, ViewChange kind,
               int32_t step) {
    const int64_t span = size * zoom;
    // The picture fits on this axis, so there is nothing to pan and it is centred: 320 pixels at
    // zoom 1 with last = 719 give origin (719 - 320) / 2 = 199. An exact fit makes last - span
    // equal to -1, which the division truncates to origin 0.
    if (span <= int64_t{last} + 1) {
        pan = 0;
        origin = static_cast<int32_t>((last - span) / 2);
        return;
    }
    int64_t next = pan;
    switch (kind) {
    case ViewChange::Initial: next = 0; break;
    // The zoom is already the new one here. Doubling it halves the visible part, so moving on by a
    // quarter of the old part keeps the centre in place: with last = 719 and zoom now 2, the pan
    // grows by 179. ZoomOut steps back by the same amount, 719 / (4 * 1) = 179.
    case ViewChange::ZoomIn: next += last / (2 * zoom); break;
    case ViewChange::ZoomOut: next -= last / (4 * zoom); break;
    case ViewChange::Pan: next += step; break;
    }
    if (next < 0) next = 0;
    // Stops the pan where the picture's end still fills the screen. The division rounds down so
    // that no gap is left: size 100 at zoom 4 on 350 pixels gives (400 - 350) / 4 = 12, and the
    // remaining 88 pixels cover 352.
    if ((size - next) * zoom < int64_t{last} + 1) next = (span - (int64_t{last} + 1)) / zoom;
    pan = static_cast<int32_t>(next);
    origin = 0;
}

// A digit of the inspection as the numeric keypad key at its place; 0 for
// any other key.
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

// Does not return. The exit also flushes stderr, so the message appears even after
// BufferErrorStream has made that stream fully buffered.
void Abort(const char *program, const char *message, int status) {
    std::fprintf(stderr, "\n%s: %s\n", program, message);
    std::exit(status);
}

void LibraryFailure() {
    PrintGifError();
    std::exit(EXIT_LIBRARY);
}

std::optional<int> EndOfCommandLine(const char *program, const char *control, const char *banner, int16_t parsed,
                                    int16_t file_count, int16_t help) {
    // A parse error takes precedence over help. Several files are an error only without the help
    // option, and no file at all is accepted because OpenGifInput then reads standard input.
    if (parsed != ARG_OK || (file_count > 1 && help == 0)) {
        if (parsed != ARG_OK)
            GAPrintErrMsg(parsed);
        else
            std::fprintf(stderr, "\n%s: %s\n", program, "Error in command line parsing - one GIF file please.");
        GAPrintHowTo(control);
        return EXIT_COMMAND_LINE;
    }
    if (help != 0) {
        std::fputs(banner, stderr);
        GAPrintHowTo(control);
        return EXIT_NORMAL;
    }
    return std::nullopt;
}

// Has to run before anything is written to stderr, as setvbuf requires. Text then waits until the
// buffer fills, the stream is flushed or the program exits.
void BufferErrorStream() { std::setvbuf(stderr, nullptr, _IOFBF, 16384); }

GifFileInfo *OpenGifInput(int16_t file_count, char **files, const char *&name) {
    if (file_count == 1) {
        name = files[0];
        pc_monitor_file(name); // the window's title names it
        return DGifOpenFileName(name);
    }
    name = "Stdin";
    // Must precede the first read: in text mode, translation of line ends could alter the GIF's
    // bytes.
    setmode(0, O_BINARY);
    return DGifOpenFileHandle(0);
}

void ReportImage(const char *program, int32_t count, const GifFileInfo &gif) {
    GifQprintf("\n%s: Image %d at (%d, %d) [%dx%d]:     ", program, static_cast<int>(count),
               static_cast<int>(gif.ImageLeft), static_cast<int>(gif.ImageTop), static_cast<int>(gif.ImageWidth),
               static_cast<int>(gif.ImageHeight));
}

bool ImageWithinScreen(const GifFileInfo &gif) {
    // The fields hold 0..65535; their sums are taken in 64 bits.
    return int64_t{gif.ImageLeft} + gif.ImageWidth <= gif.ScreenWidth &&
           int64_t{gif.ImageTop} + gif.ImageHeight <= gif.ScreenHeight;
}

GifColorEntry MapEntry(const ColorMapRef &map, int v) {
    if (v < 0 || v >= map.Count) return GifColorEntry{0, 0, 0};
    if (map.Entries != nullptr) return map.Entries[v];
    // A map without entries stands for an even grey ramp from black to white: with Count 4, index
    // 1 becomes 1 * 255 / 3 = 85. A single-entry map gives black and avoids dividing by zero.
    const auto grey = static_cast<unsigned char>(map.Count > 1 ? v * 255 / (map.Count - 1) : 0);
    return GifColorEntry{grey, grey, grey};
}

void SkipExtension(GifFileInfo &gif) {
    int16_t code = 0;
    unsigned char *block = nullptr;
    if (DGifGetExtension(&gif, &code, &block) == 0) LibraryFailure();
    // The blocks are read until the null one, which leaves the stream at the record after the
    // extension.
    while (block != nullptr)
        if (DGifGetExtensionNext(&gif, &block) == 0) LibraryFailure();
}

// The table must exist before the first AddRow, with a place for each row to come, since AddRow
// does not compare its count with the table's size.
bool HeapRows::AllocateTable(int32_t places) {
    table_.reset(static_cast<unsigned char **>(pc_malloc(sizeof(unsigned char *) * static_cast<std::size_t>(places))));
    return table_ != nullptr;
}

bool HeapRows::AddRow(std::size_t bytes, unsigned char fill) {
    auto *row = static_cast<unsigned char *>(pc_malloc(bytes));
    if (row == nullptr) return false;
    // Only the first row uses the fill value; later ones copy row 0 as it is at that moment. Rows
    // must therefore be added before row 0 is drawn into, and none may be longer than it.
    if (count_ == 0)
        std::memset(row, fill, bytes);
    else
        std::memcpy(row, Row(0), bytes);
    table_.get()[count_++] = row;
    return true;
}

// Frees the newest rows first, so the remaining ones keep their indexes. A count larger than the
// number of rows empties the table and stops there.
void HeapRows::DropRows(int32_t count) {
    for (; count > 0 && count_ > 0; --count) {
        pc_free(table_.get()[--count_]);
        table_.get()[count_] = nullptr;
    }
}

void PlaceView(View &view, const ViewFrame &frame, int32_t zoom, ViewChange kind, int32_t dx, int32_t dy) {
    // The pan distances arrive in screen pixels and are divided by the zoom to become picture
    // pixels: 359 at zoom 2 moves the picture by 179.
    PlaceAxis(view.PanX, view.OriginX, frame.Width, frame.XMax, zoom, kind, dx / zoom);
    PlaceAxis(view.PanY, view.OriginY, frame.Height, frame.YMax, zoom, kind, dy / zoom);
    // Rounds the left edge down to a multiple of 8, for example 199 to 192, so the picture starts
    // on a byte boundary where one byte holds eight pixels.
    view.OriginX &= ~7;
}

void CommandLoop(const std::function<void()> &draw, const std::function<bool(int16_t key)> &command) {
    bool redraw = true;
    for (;;) {
        // Drawing is put off while a key waits, so keys typed ahead are handled without a full
        // drawing between them. The tone tells that a drawing is finished.
        if (redraw && KeyWaiting() == 0) {
            draw();
            Tone(2000, 200);
        }
        const int16_t key = GetKey();
        if (key == KEY_ESC) return;
        redraw = command(key);
    }
}

// An empty result means the key is not a view key and the caller may try its own commands;
// otherwise the value tells whether to redraw.
std::optional<bool> ViewCommand(int16_t key, int16_t &zoom, View &view, const ViewFrame &frame) {
    ViewChange kind = ViewChange::Pan;
    int32_t dx = 0, dy = 0;
    switch (key) {
    case 'D':
    case 'U': {
        const bool in = key == 'U';
        if (in ? zoom >= kZoomLimit : zoom <= 1) {
            Tone(1000, 100); // the zoom's limit
            return false;
        }
        // The zoom has to change before PlaceView runs, because its centring formulas expect the
        // new value.
        zoom = static_cast<int16_t>(in ? zoom << 1 : zoom >> 1);
        kind = in ? ViewChange::ZoomIn : ViewChange::ZoomOut;
        break;
    }
    case KEY_LEFT: dx = -(frame.XMax / 2); break;
    case KEY_RIGHT: dx = frame.XMax / 2; break;
    case KEY_UP: dy = -(frame.YMax / 2); break;
    case KEY_DOWN: dy = frame.YMax / 2; break;
    default: return std::nullopt;
    }
    PlaceView(view, frame, zoom, kind, dx, dy);
    return true;
}

CursorArea InspectionArea(const View &view, const ViewFrame &frame, int32_t zoom) {
    // The ends lie one past the picture's last screen pixel. Width 320 at zoom 2, unpanned with
    // origin 32, ends at 672, so XLast is 671 and the cursor starts at (32 + 672) / 2 = 352.
    const int64_t x_end = view.OriginX + int64_t{zoom} * (frame.Width - view.PanX);
    const int64_t y_end = view.OriginY + int64_t{zoom} * (frame.Height - view.PanY);
    CursorArea area{};
    area.XFirst = view.OriginX;
    area.YFirst = view.OriginY;
    area.XLast = static_cast<int32_t>(std::min<int64_t>(x_end - 1, frame.XMax));
    area.YLast = static_cast<int32_t>(std::min<int64_t>(y_end - 1, frame.YMax));
    area.StartX = static_cast<int32_t>((view.OriginX + std::min<int64_t>(x_end, frame.XMax)) / 2);
    area.StartY = static_cast<int32_t>((view.OriginY + std::min<int64_t>(y_end, frame.YMax)) / 2);
    return area;
}

bool MoveCursor(int16_t key, const CursorArea &area, int32_t &x, int32_t &y) {
    int32_t step = 1;
    // Digits move by 10 pixels and the cursor keys by 1. The digit 5 has no direction, so like any
    // unrelated key it returns false and leaves x and y alone.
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
    default: return false;
    }
    // A step past the edge stops on it: x = 715 plus 10 with XLast 719 becomes 719.
    x = std::clamp(x, area.XFirst, area.XLast);
    y = std::clamp(y, area.YFirst, area.YLast);
    return true;
}

void WarnKey() {
    Tone(800, 100);
    Tone(300, 200);
}

void WaitForKeyPress() {
    // An extended key first yields 0 and keeps its scan code pending. The second call takes that
    // code, which would otherwise be returned by the next key read.
    if (GetRawKey() == 0) GetRawKey();
}

} // namespace viewer
