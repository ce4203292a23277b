// The graphics kernel: driver table, the current mode and its drawing state,
// and the drawing primitives on the shared display's memories.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../config.h"
#include "../display.h"
#include "driver_file.h"

namespace pc {

// Where a mode draws: the Hercules page (1 bit a pixel, interleaved) or the
// linear buffer (1 byte a pixel). Coordinates are screen pixels, already
// known to be on the screen.
struct Surface {
    uint8_t *linear = nullptr;
    uint8_t *hercules = nullptr; // page 0
    int width = 0;
    int height = 0;
    uint8_t mask = 0; // colours - 1
    bool is_hercules = false;

    uint8_t Get(int x, int y) const {
        if (is_hercules)
            return static_cast<uint8_t>(hercules[HerculesRowOffset(y) + static_cast<unsigned>(x >> 3)] >>
                                        (7 - (x & 7)) & 1);
        return linear[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<unsigned>(x)];
    }
    void Set(int x, int y, uint8_t color) {
        if (is_hercules) {
            uint8_t &byte = hercules[HerculesRowOffset(y) + static_cast<unsigned>(x >> 3)];
            uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
            byte = static_cast<uint8_t>((color & 1) ? byte | bit : byte & ~bit);
        } else {
            linear[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<unsigned>(x)] = color;
        }
    }
};

// A rectangle in screen pixels, corners included.
struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Contains(long long x, long long y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

class Kernel {
public:
    Kernel(DisplayMemory &display, const AdapterChoice &adapter);

    // Drivers and modes.
    int RegisterImage(const void *image);
    int InstallUserDriver(const char *name, int (*detect)());
    void Detect(int *driver, int *mode);
    void Init(int *driver, int *mode, const char *path);
    void Close();
    bool active() const { return active_; }
    int TakeResult() {
        int result = result_;
        result_ = 0;
        return result;
    }
    void SetResult(int result) { result_ = result; }

    // Queries and settings.
    int MaxX() const { return active_ ? surface_.width - 1 : -1; }
    int MaxY() const { return active_ ? surface_.height - 1 : -1; }
    int MaxColor() const { return active_ ? surface_.mask : -1; }
    void SetPalette(int index, int red, int green, int blue);
    void SetViewport(int left, int top, int right, int bottom, int clip);
    void SetColor(int color) { color_ = static_cast<uint8_t>(color) & surface_.mask; }
    void SetWriteMode(int mode);
    void SetFillStyle(int pattern, int color);

    // Drawing; coordinates relative to the viewport.
    // The hot path: one unsigned comparison per axis (see PixelWindow).
    // Only while active() (the caller checks).
    void PutPixel(int x, int y, int color) {
        unsigned column = static_cast<unsigned>(x) + window_.dx, row = static_cast<unsigned>(y) + window_.dy;
        if (column > window_.last_column || row > window_.last_row) return;
        uint8_t value = static_cast<uint8_t>(color) & surface_.mask;
        if (window_.first) {
            window_.first[static_cast<std::size_t>(row) * window_.stride + column] = value;
        } else {
            surface_.Set(static_cast<int>(column) + clip_.left, static_cast<int>(row) + clip_.top, value);
        }
    }
    unsigned GetPixel(int x, int y) const;
    void ClearDevice();
    void ClearViewport();
    void Bar(int left, int top, int right, int bottom);
    void Line(int x1, int y1, int x2, int y2);
    unsigned ImageSize(int left, int top, int right, int bottom);
    void GetImage(int left, int top, int right, int bottom, void *bitmap);
    void PutImage(int left, int top, const void *bitmap, int op);
    void OutText(int x, int y, const char *text);

private:
    struct UserDriver {
        std::string name;
        int (*detect)() = nullptr;
        bool has_image = false; // registered from a linked image: no file needed
        DriverDescription image;
    };

    // The clip rectangle as the hot path uses it. A viewport coordinate x
    // lies in the clip rectangle exactly when x + dx, computed in unsigned
    // (wrapping) arithmetic, is at most last_column: dx = origin - clip left
    // is small, so a coordinate off to either side wraps to a large value.
    // `first` is the clip rectangle's first pixel in the linear buffer, or
    // nullptr for Hercules memory.
    struct PixelWindow {
        unsigned dx = 0, dy = 0;
        unsigned last_column = 0, last_row = 0;
        uint8_t *first = nullptr;
        std::size_t stride = 0;
    };
    // The marks of text and lines drawn (see ScreenMarks; marks.cpp).
    void MarkText(long long x, long long y, const char *text, int length);
    // A line's mark, if it is along a row or a column and on the screen;
    // the held line marks it crosses; the mark, once it is drawn.
    bool LineMarkFor(long long x1, long long y1, long long x2, long long y2, ScreenMark *line) const;
    void CrossedLines(const ScreenMark &line, bool (&crossed)[kMarkCount]) const;
    void MarkLine(ScreenMark line, const bool (&crossed)[kMarkCount]);
    // Forgets the marks that reach into `area` (screen pixels); all of them
    // with the whole screen.
    void DropMarks(const Rect &area);
    ScreenMark *NewMark();

    // Sets clip_ and origin, and window_ from them; active_ must be set.
    void SetClip(const Rect &clip, int origin_x, int origin_y);

    // Fills `rect` (screen pixels, clipped to `clip_`) with `color`.
    void FillRect(long long left, long long top, long long right, long long bottom, uint8_t color);
    // Plots by the line's write mode.
    void Plot(long long x, long long y) {
        if (!clip_.Contains(x, y)) return;
        int sx = static_cast<int>(x), sy = static_cast<int>(y);
        surface_.Set(sx, sy, write_mode_ == 1 ? static_cast<uint8_t>(surface_.Get(sx, sy) ^ color_) : color_);
    }
    // The description and memory of driver `driver`; a result code.
    int ResolveDriver(int driver, const std::string &path, DriverDescription *out, bool *hercules);
    bool DetectUser(int *driver, int *mode);
    void EnterMode(int driver, const ModeInfo &mode, bool hercules);

    DisplayMemory &display_;
    AdapterChoice adapter_;
    std::vector<UserDriver> user_drivers_;
    bool active_ = false;
    int result_ = 0;
    Surface surface_;
    Rect screen_;
    Rect viewport_;
    Rect clip_;
    int origin_x_ = 0, origin_y_ = 0;
    PixelWindow window_;
    uint8_t color_ = 0;
    uint8_t fill_color_ = 0;
    int fill_pattern_ = 1;
    int write_mode_ = 0;
};

// The standard drivers' names and modes; nullptr past PC3270.
struct StandardDriver {
    const char *name;
    std::vector<ModeInfo> modes;
};
const StandardDriver *FindStandardDriver(int driver);

} // namespace pc
