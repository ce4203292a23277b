// An independent model of what multivue draws: where the picture goes for a
// zoom and pan, which screen pixels each drawing way covers, the palette
// and the text colours. Written per screen pixel, not as the program's
// loops, so that the two can disagree.
#pragma once

#include <pixkit/gif.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "multivue_session.h"

namespace multivue::test {

// A picture of colour indices, row after row.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;
    unsigned char At(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A picture whose every pixel tells its place apart from its neighbours'.
inline Picture PatternPicture(int32_t width, int32_t height, int colors) {
    Picture p{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<unsigned char>(((x * 37) ^ (y * 91)) + x / 5 + 3 * y) % colors;
    return p;
}

// A picture of pseudo-random indices, which LZW cannot shrink much: each
// row of a wide one takes more than one data sub-block.
inline Picture NoisePicture(int32_t width, int32_t height, int colors) {
    Picture p{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height)};
    uint32_t state = 12345;
    for (unsigned char &pixel : p.pixels) {
        state = state * 1103515245u + 12345u;
        pixel = static_cast<unsigned char>((state >> 16) % static_cast<uint32_t>(colors));
    }
    return p;
}

// A colour map whose components are not multiples of 4.
inline std::vector<GifColorEntry> PatternPalette(int entries) {
    std::vector<GifColorEntry> map(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i)
        map[i] = GifColorEntry{static_cast<unsigned char>((i * 53 + 7) % 256),
                               static_cast<unsigned char>((i * 101 + 130) % 256),
                               static_cast<unsigned char>((i * 29 + 201) % 256)};
    return map;
}

// The one-image GIF of a picture filling its screen.
inline TestGif PictureGif(const Picture &picture, int16_t bits, std::vector<GifColorEntry> palette = {}) {
    TestGif gif{.width = picture.width, .height = picture.height, .bits = bits,
                .palette = palette.empty() ? PatternPalette(1 << bits) : palette};
    gif.images.push_back(TestImage{.left = 0, .top = 0, .width = picture.width, .height = picture.height,
                                   .pixels = picture.pixels});
    return gif;
}

// The screen and the view of one drawing.
struct ViewModel {
    int32_t xmax = 639, ymax = 479;  // last column and row of the mode
    int32_t width = 0, shown = 0;    // picture width and rows shown
    int32_t zoom = 1;
    int32_t pan_x = 0, pan_y = 0, origin_x = 0, origin_y = 0;
};

enum class Move { Initial, ZoomIn, ZoomOut, Pan };

// One axis: centred when the zoomed picture fits, else panned and held so
// the screen stays covered.
inline void ModelAxis(int32_t &pan, int32_t &origin, int64_t size, int64_t last, int64_t zoom, Move move,
                      int64_t step) {
    const int64_t zoomed = size * zoom, screen = last + 1;
    if (zoomed <= screen) {
        pan = 0;
        origin = static_cast<int32_t>((last - zoomed) / 2);
        return;
    }
    int64_t p = pan;
    if (move == Move::Initial) p = 0;
    if (move == Move::ZoomIn) p += last / (2 * zoom);
    if (move == Move::ZoomOut) p -= last / (4 * zoom);
    if (move == Move::Pan) p += step / zoom;
    p = std::max<int64_t>(p, 0);
    if ((size - p) * zoom < screen) p = (zoomed - screen) / zoom;
    pan = static_cast<int32_t>(p);
    origin = 0;
}

inline void ModelView(ViewModel &v, Move move, int32_t dx = 0, int32_t dy = 0) {
    ModelAxis(v.pan_x, v.origin_x, v.width, v.xmax, v.zoom, move, dx);
    ModelAxis(v.pan_y, v.origin_y, v.shown, v.ymax, v.zoom, move, dy);
    v.origin_x -= v.origin_x % 8;
}

inline ViewModel InitialView(int32_t width, int32_t shown, int32_t zoom, int32_t xmax = 639, int32_t ymax = 479) {
    ViewModel v{.xmax = xmax, .ymax = ymax, .width = width, .shown = shown, .zoom = zoom};
    ModelView(v, Move::Initial);
    return v;
}

// Applies the display loop's commands to the model: arrows pan by half a
// screen, U and D double and halve the zoom.
inline ViewModel AfterKeys(ViewModel v, const std::vector<std::string> &keys) {
    for (const std::string &k : keys) {
        if (k == "right") ModelView(v, Move::Pan, v.xmax / 2, 0);
        if (k == "left") ModelView(v, Move::Pan, -(v.xmax / 2), 0);
        if (k == "down") ModelView(v, Move::Pan, 0, v.ymax / 2);
        if (k == "up") ModelView(v, Move::Pan, 0, -(v.ymax / 2));
        if (k == "u") {
            v.zoom *= 2;
            ModelView(v, Move::ZoomIn);
        }
        if (k == "d") {
            v.zoom /= 2;
            ModelView(v, Move::ZoomOut);
        }
    }
    return v;
}

// The key script of `keys` and a final Escape.
inline std::string Script(const std::vector<std::string> &keys) {
    std::string script;
    for (const std::string &k : keys) script += k + " ";
    return script + "esc";
}

// The picture pixel a screen pixel shows, or -1 when it shows none.
inline int PictureAt(const Picture &picture, const ViewModel &v, int32_t sx, int32_t sy) {
    if (sx < v.origin_x || sy < v.origin_y) return -1;
    const int64_t px = v.pan_x + (sx - v.origin_x) / v.zoom, py = v.pan_y + (sy - v.origin_y) / v.zoom;
    if (px >= v.width || py >= v.shown) return -1;
    return picture.At(static_cast<int32_t>(px), static_cast<int32_t>(py));
}

// The pixel-by-pixel way: every screen pixel that shows a picture pixel,
// up to the last column and row; everything else colour 0.
inline Screen PixelWayScreen(const Picture &picture, const ViewModel &v) {
    Screen s{v.xmax + 1, v.ymax + 1, std::vector<unsigned char>(static_cast<std::size_t>(v.xmax + 1) * (v.ymax + 1)), {}};
    for (int32_t sy = 0; sy <= v.ymax; ++sy)
        for (int32_t sx = 0; sx <= v.xmax; ++sx) s.At(sx, sy) = static_cast<unsigned char>(std::max(0, PictureAt(picture, v, sx, sy)));
    return s;
}

// The 256-colour way: the drawn columns stop before the screen's last one;
// a picture row is drawn (all its zoom copies, clipped) only if its first
// screen row is above the screen's last row.
inline Screen RowWayScreen(const Picture &picture, const ViewModel &v) {
    Screen s{v.xmax + 1, v.ymax + 1, std::vector<unsigned char>(static_cast<std::size_t>(v.xmax + 1) * (v.ymax + 1)), {}};
    const int64_t row_end = std::min<int64_t>(int64_t{v.width} * v.zoom + v.origin_x, v.xmax); // exclusive
    for (int32_t sy = 0; sy <= v.ymax; ++sy) {
        if (sy < v.origin_y) continue;
        const int64_t first_row_of_its_picture_row = v.origin_y + (sy - v.origin_y) / v.zoom * v.zoom;
        if (first_row_of_its_picture_row >= v.ymax) continue;
        for (int32_t sx = 0; sx < row_end; ++sx) s.At(sx, sy) = static_cast<unsigned char>(std::max(0, PictureAt(picture, v, sx, sy)));
    }
    return s;
}

// The palette the program loads: 6-bit components of the map (as pcscreen
// shows them, scaled back to 8 bits); entries beyond the map black.
inline GifColorEntry ShownPaletteEntry(const std::vector<GifColorEntry> &map, std::size_t i) {
    auto scale = [](int eight) { return static_cast<unsigned char>(((eight / 4) * 255 + 31) / 63); };
    if (i >= map.size()) return GifColorEntry{0, 0, 0};
    return GifColorEntry{scale(map[i].Red), scale(map[i].Green), scale(map[i].Blue)};
}

// The text colours: the brightest entry after 0 (the first of equals) for
// the text, the darkest after 0 (the last of equals) for the box; a map of
// two entries has only entry 1 after 0, so the box takes entry 0.
struct TextColors {
    int fore = 1, back = 1;
};
inline TextColors ExpectedTextColors(const std::vector<GifColorEntry> &map) {
    auto sum = [&](std::size_t i) { return map[i].Red + map[i].Green + map[i].Blue; };
    TextColors c;
    for (std::size_t i = 1; i < map.size(); ++i) {
        if (sum(i) > sum(static_cast<std::size_t>(c.fore))) c.fore = static_cast<int>(i);
        if (sum(i) <= sum(static_cast<std::size_t>(c.back))) c.back = static_cast<int>(i);
    }
    if (map.size() == 2) c.back = 0;
    return c;
}

} // namespace multivue::test
