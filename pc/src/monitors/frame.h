// What a monitor shows: the shared display turned into a picture of RGB
// pixels, and where that picture goes in a window or on a terminal so that
// every mode has the shape of a 4:3 screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "../config.h"
#include "../display.h"

namespace pc {

// Pixels 0x00RRGGBB, row after row.
struct Frame {
    int width = 0;
    int height = 0;
    bool text = false; // the 80 x 25 text screen, drawn with square pixels
    std::vector<uint32_t> pixels;

    bool operator==(const Frame &) const = default;
};

// Text cells of the text screen picture.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// The lit colour of a monochrome screen in that phosphor.
uint32_t PhosphorColour(Phosphor phosphor);

// A 6-bit palette component as 8 bits (0..63 to 0..255).
constexpr uint8_t Expand6(uint8_t value) {
    return static_cast<uint8_t>(((value & 63u) * 255u + 31u) / 63u);
}

// True when the screen is a monochrome one (Hercules, EGA monochrome): the
// graphics mode and, after it, the text screen are shown in the phosphor
// colour. `adapter_driver` is what automatic detection would find; it
// decides before the first graphics mode.
bool IsMonochrome(const AdapterState &state, int adapter_driver);

// The graphics screen (current mode) as a picture; false when the state
// holds no consistent graphics mode.
bool RenderGraphics(const DisplayMemory &display, bool monochrome, Phosphor phosphor, Frame *frame);

// The text screen as a 640 x 400 picture (8 x 16 cells, the kernel's font
// with doubled rows). Blinking characters are hidden when `blink_off`.
void RenderText(const DisplayMemory &display, bool monochrome, Phosphor phosphor, bool blink_off,
                Frame *frame);

// True when any text cell blinks (so the picture changes with time).
bool TextBlinks(const DisplayMemory &display);

// Where a picture of `width` x `height` goes in an area: the rectangle, and
// the whole factors of its sharp first step (the largest that fit inside
// the rectangle, at least 1 each).
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    int factor_x = 0, factor_y = 0;
};

// Every graphics mode and the text screen fill a 4:3 screen, as on a real
// monitor, whatever their pixel count (720 x 348, 640 x 350, 320 x 200,
// 640 x 400 and the 640 x 400 text picture alike): the largest rectangle of
// that shape in the area, centred. `pixel_aspect` is the width / height of
// one of the area's pixels (1 for a window; a terminal's symbol cells
// differ). `text` is taken like any mode.
Placement PlacePicture(int width, int height, bool text, int area_width, int area_height,
                       double pixel_aspect = 1.0);

// Copies `frame` scaled by nearest neighbour into the `placement` rectangle
// of a `canvas_width` x `canvas_height` picture whose other pixels are
// black.
void ScaleNearest(const Frame &frame, const Placement &placement, int canvas_width, int canvas_height,
                  std::vector<uint32_t> *canvas);

// Scales as emulators show old screens on new ones ("sharp bilinear"):
// first by the placement's whole factors with nearest neighbour, so each
// pixel stays a crisp block, then smoothly (bilinear, by SDL) to the exact
// size of the placement, which leaves a blend less than two pixels wide at
// the edges of the blocks; the rest of the canvas is black. Where the whole
// factors already give the size, the picture is the crisp copy.
class SharpScaler {
public:
    void Scale(const Frame &frame, const Placement &placement, int canvas_width, int canvas_height,
               std::vector<uint32_t> *canvas);

private:
    std::vector<uint32_t> sharp_; // the picture after the whole factors
};

} // namespace pc

namespace pc {

// Decides when a monitor draws: only when the screen differs from what it
// shows, at once when the screen has stopped changing (the program waits or
// polls with nothing new), and while a program keeps drawing no more often
// than `busy_interval`. It compares a copy of what makes the picture (the
// mode, the palette, the memory in use), which is far cheaper than making
// the picture.
class RefreshPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit RefreshPacer(Clock::duration busy_interval) : busy_interval_(busy_interval) {}

    // True when the monitor should draw the display now. `force`: draw
    // whatever the screen holds (after a resize, a blink, a new colour).
    bool Due(const DisplayMemory &display, bool force);
    // The monitor has drawn what Due looked at.
    void Drawn();
    void set_busy_interval(Clock::duration interval) { busy_interval_ = interval; }

private:
    Clock::duration busy_interval_;
    std::vector<uint8_t> seen_, last_seen_, shown_;
    Clock::time_point drawn_at_{};
};

} // namespace pc
