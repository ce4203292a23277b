/*
 * Turns the shared display into RGB pixels, fits them into a window or terminal area, and decides
 * when a redraw is worth its cost. A monitor asks RefreshPacer::Due first, then renders graphics
 * or text into a Frame, gets a rectangle from PlacePicture and scales the frame into its canvas,
 * and finally calls Drawn. RefreshPacer compares raw copies of the display's contents, so Snapshot
 * has to cover what the renderers read.
 */
#include "frame.h"

#include <SDL2/SDL_surface.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../graphics/font8x8.h"

namespace pc {
namespace {

constexpr int kHerculesDriver = 7;
constexpr int kEgaMonoDriver = 5;

// The shape of the screen every mode is shown in: width / height.
constexpr double kScreenAspect = 4.0 / 3.0;

struct SurfaceDeleter {
    void operator()(SDL_Surface *surface) const { SDL_FreeSurface(surface); }
};
using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

constexpr uint32_t Rgb(unsigned red, unsigned green, unsigned blue) { return red << 16 | green << 8 | blue; }

// `colour` scaled by level / 255.
uint32_t Dim(uint32_t colour, unsigned level) {
    // Division truncates: amber (255, 176, 0) at level 170 becomes (170, 117, 0).
    unsigned red = (colour >> 16 & 255) * level / 255, green = (colour >> 8 & 255) * level / 255,
             blue = (colour & 255) * level / 255;
    return Rgb(red, green, blue);
}

uint32_t PaletteColour(const uint8_t *entry) { return Rgb(Expand6(entry[0]), Expand6(entry[1]), Expand6(entry[2])); }

// The brightness of a palette entry, 0..255.
unsigned Luminance(const uint8_t *entry) {
    // The weights add up to 1000 and the 500 rounds to nearest, so full white gives 255 and full
    // red alone gives 76.
    return (299u * Expand6(entry[0]) + 587u * Expand6(entry[1]) + 114u * Expand6(entry[2]) + 500u) / 1000u;
}

} // namespace

uint32_t PhosphorColour(Phosphor phosphor) {
    switch (phosphor) {
    case Phosphor::White: return Rgb(255, 255, 255);
    case Phosphor::Green: return Rgb(51, 255, 51);
    case Phosphor::Amber: return Rgb(255, 176, 0);
    }
    return Rgb(255, 255, 255);
}

bool IsMonochrome(const AdapterState &state, int adapter_driver) {
    // With no graphics memory in the state there is no driver to go by yet, so the detected
    // adapter decides.
    int driver = state.memory == Memory::None ? adapter_driver : state.driver;
    return state.memory == Memory::Hercules || driver == kHerculesDriver || driver == kEgaMonoDriver;
}

bool RenderGraphics(const DisplayMemory &display, bool monochrome, Phosphor phosphor, Frame *frame) {
    // On failure the frame is left untouched, so the caller still holds its previous picture.
    Geometry geometry = CheckedGeometry(display.state);
    if (geometry.memory == Memory::None) return false;
    frame->width = geometry.width;
    frame->height = geometry.height;
    frame->text = false;
    // The pixels are not cleared, because both branches below write every one of them.
    frame->pixels.resize(static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height));
    uint32_t *out = frame->pixels.data();
    const uint32_t lit = PhosphorColour(phosphor);
    if (geometry.memory == Memory::Hercules) {
        for (int y = 0; y < geometry.height; ++y) {
            const uint8_t *row = display.hercules + HerculesRowOffset(y);
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
            for (int x = 0; x < geometry.width; ++x) *out++ = (row[x >> 3] >> (7 - (x & 7)) & 1) ? lit : 0;
        }
        return true;
    }
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = monochrome ? Dim(lit, Luminance(display.state.palette[i])) : PaletteColour(display.state.palette[i]);
    // Works as a mask because the colour count is taken to be a power of two: with 16 colours the
    // mask is 15, and a stored 0x13 shows colour 3.
    const uint8_t mask = static_cast<uint8_t>(geometry.colors - 1);
    const uint8_t *in = display.linear;
    for (std::size_t i = 0, n = frame->pixels.size(); i < n; ++i) out[i] = colours[in[i] & mask];
    return true;
}

bool TextBlinks(const DisplayMemory &display) {
    for (const auto &row : display.text)
        for (const TextCell &cell : row)
            if (cell.attribute & 0x80) return true;
    return false;
}

void RenderText(const DisplayMemory &display, bool monochrome, Phosphor phosphor, bool blink_off, Frame *frame) {
    frame->width = kTextColumns * kCellWidth;
    frame->height = kTextRows * kCellHeight;
    frame->text = true;
    frame->pixels.assign(static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height), 0);
    uint8_t palette[256][3];
    // Text uses a fresh default palette instead of the one in the display state, so palette
    // changes made for graphics do not tint it.
    DefaultPalette(palette, 16);
    uint32_t colours[16];
    const uint32_t lit = PhosphorColour(phosphor);
    for (int i = 0; i < 16; ++i) colours[i] = PaletteColour(palette[i]);
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const TextCell cell = display.text[row][column];
            // The background has three bits because bit 7 means blinking: 0x1E is colour 14 on 1,
            // and 0x9E is the same pair, blinking.
            uint32_t fg = colours[cell.attribute & 15], bg = colours[cell.attribute >> 4 & 7];
            if (monochrome) { // the monochrome adapter's attributes: dark, normal, bright
                // For example, 0x07 gives lit text at level 170 on black, 0x0F raises it to 255,
                // and 0x70 gives black text on a lit background.
                fg = (cell.attribute & 7) ? Dim(lit, (cell.attribute & 8) ? 255 : 170) : 0;
                bg = (cell.attribute & 0x70) ? Dim(lit, 170) : 0;
            }
            const bool hidden = blink_off && (cell.attribute & 0x80);
            const uint8_t *glyph = Glyph(cell.character);
            for (int y = 0; y < kCellHeight; ++y) {
                // A hidden character keeps its background, since clear bits draw bg. Halving y
                // shows each of the 8 font rows twice.
                uint8_t bits = hidden ? 0 : glyph[y / 2];
                uint32_t *out = frame->pixels.data() +
                                static_cast<std::size_t>(row * kCellHeight + y) * static_cast<std::size_t>(frame->width) +
                                static_cast<std::size_t>(column * kCellWidth);
                for (int x = 0; x < kCellWidth; ++x) out[x] = (bits >> (7 - x) & 1) ? fg : bg;
            }
        }
    }
}

Placement PlacePicture(int width, int height, bool /*text*/, int area_width, int area_height, double pixel_aspect) {
    Placement placement;
    // The negated comparison also rejects a NaN aspect. The empty placement returned makes the
    // scalers produce a black canvas.
    if (width <= 0 || height <= 0 || area_width <= 0 || area_height <= 0 || !(pixel_aspect > 0)) return placement;
    const double shape = kScreenAspect / pixel_aspect; // area pixels across per area pixel down
    // Full width is tried first, then full height if that is too tall. A 1920 x 1080 area with
    // square pixels would need 1440 rows, so the picture becomes 1440 x 1080 at x = 240; a 640 x
    // 400 frame then gets factors 2 and 2.
    int w = area_width, h = static_cast<int>(std::lround(area_width / shape));
    if (h > area_height) {
        h = area_height;
        w = static_cast<int>(std::lround(area_height * shape));
    }
    // Rounding can reach 0 in a tiny area, so each side is kept at 1 or more.
    placement.width = std::clamp(w, 1, area_width);
    placement.height = std::clamp(h, 1, area_height);
    placement.x = (area_width - placement.width) / 2;
    placement.y = (area_height - placement.height) / 2;
    placement.factor_x = std::max(1, placement.width / width);
    placement.factor_y = std::max(1, placement.height / height);
    return placement;
}

void ScaleNearest(const Frame &frame, const Placement &placement, int canvas_width, int canvas_height,
                  std::vector<uint32_t> *canvas) {
    canvas->assign(static_cast<std::size_t>(canvas_width) * static_cast<std::size_t>(canvas_height), 0);
    if (frame.width <= 0 || frame.height <= 0 || placement.width <= 0 || placement.height <= 0) return;
    std::vector<int> source_x(static_cast<std::size_t>(placement.width));
    // The source columns are the same for every row, so they are worked out once. The index stays
    // below frame.width: scaling 640 to 1440, the last x, 1439, maps to 639. The wide type keeps
    // the product from overflowing.
    for (int x = 0; x < placement.width; ++x)
        source_x[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * frame.width / placement.width);
    for (int y = 0; y < placement.height; ++y) {
        const int cy = placement.y + y;
        if (cy < 0 || cy >= canvas_height) continue;
        const int sy = static_cast<int>(static_cast<long long>(y) * frame.height / placement.height);
        const uint32_t *in = frame.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(frame.width);
        uint32_t *out = canvas->data() + static_cast<std::size_t>(cy) * static_cast<std::size_t>(canvas_width);
        for (int x = 0; x < placement.width; ++x) {
            const int cx = placement.x + x;
            if (cx >= 0 && cx < canvas_width) out[cx] = in[source_x[static_cast<std::size_t>(x)]];
        }
    }
}

void SharpScaler::Scale(const Frame &frame, const Placement &placement, int canvas_width, int canvas_height,
                        std::vector<uint32_t> *canvas) {
    // A 640 x 400 frame placed at 1440 x 1080 with factors 2 and 2 is first enlarged to 1280 x
    // 800, and SDL then stretches that to the final size.
    const int sharp_width = frame.width * std::max(1, placement.factor_x);
    const int sharp_height = frame.height * std::max(1, placement.factor_y);
    // A rectangle that sticks out of the canvas goes to ScaleNearest, which clips pixel by pixel.
    const bool inside = placement.x >= 0 && placement.y >= 0 && placement.x + placement.width <= canvas_width &&
                        placement.y + placement.height <= canvas_height;
    if (frame.width <= 0 || frame.height <= 0 || placement.width <= 0 || placement.height <= 0 || !inside ||
        (sharp_width == placement.width && sharp_height == placement.height)) {
        ScaleNearest(frame, placement, canvas_width, canvas_height, canvas);
        return;
    }
    ScaleNearest(frame, {0, 0, sharp_width, sharp_height, placement.factor_x, placement.factor_y}, sharp_width,
                 sharp_height, &sharp_);
    canvas->assign(static_cast<std::size_t>(canvas_width) * static_cast<std::size_t>(canvas_height), 0);
    // The surfaces borrow the vectors' memory without copying it, so neither vector may be resized
    // while SDL is using them. The pitch is in bytes, four per pixel.
    SurfaceHandle from(SDL_CreateRGBSurfaceWithFormatFrom(sharp_.data(), sharp_width, sharp_height, 32,
                                                          sharp_width * 4, SDL_PIXELFORMAT_RGB888));
    SurfaceHandle to(SDL_CreateRGBSurfaceWithFormatFrom(canvas->data(), canvas_width, canvas_height, 32,
                                                        canvas_width * 4, SDL_PIXELFORMAT_RGB888));
    SDL_Rect area{placement.x, placement.y, placement.width, placement.height};
    // Should SDL fail (no memory for its surfaces), the picture is still
    // shown, crisp and unsmoothed.
    if (!from || !to || SDL_SoftStretchLinear(from.get(), nullptr, to.get(), &area) != 0)
        ScaleNearest(frame, placement, canvas_width, canvas_height, canvas);
}

} // namespace pc

namespace pc {
namespace {

template <class T> void Append(std::vector<uint8_t> *out, const T *data, std::size_t bytes) {
    const auto *p = reinterpret_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + bytes);
}

// What makes the picture: in graphics mode the geometry, palette and the
// memory in use; in text mode the text screen.
void Snapshot(const DisplayMemory &display, std::vector<uint8_t> *out) {
    out->clear();
    const Geometry geometry = CheckedGeometry(display.state);
    const bool graphics = display.state.graphics && geometry.memory != Memory::None;
    // This leading flag separates text from graphics and means a snapshot is never empty, which
    // lets Due read an empty shown_ as nothing drawn yet.
    Append(out, &graphics, sizeof graphics);
    if (!graphics) {
        Append(out, display.text, sizeof display.text);
        return;
    }
    Append(out, &geometry, sizeof geometry);
    // The driver counts because IsMonochrome chooses the colours by it.
    Append(out, &display.state.driver, sizeof display.state.driver);
    if (geometry.memory == Memory::Hercules) {
        Append(out, display.hercules, kHerculesPageBytes);
    } else {
        // Entries past the colour count are left out: RenderGraphics masks its indexes, so they
        // cannot affect the picture.
        Append(out, display.state.palette, static_cast<std::size_t>(geometry.colors) * 3);
        Append(out, display.linear, static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height));
    }
}

} // namespace

bool RefreshPacer::Due(const DisplayMemory &display, bool force) {
    // The swap keeps the previous call's snapshot for the settled test and reuses the older buffer
    // for the new one.
    std::swap(seen_, last_seen_);
    Snapshot(display, &seen_);
    if (force || shown_.empty()) return true;
    if (seen_ == shown_) return false;
    // Two equal snapshots in a row mean drawing has paused, so the change is shown at once. With
    // an interval of 100 ms, a screen that differs on every call is drawn again only once 100 ms
    // have passed since the last Drawn.
    const bool settled = seen_ == last_seen_;
    return settled || Clock::now() - drawn_at_ >= busy_interval_;
}

void RefreshPacer::Drawn() {
    // Copied, not swapped, because the next Due still needs seen_ as its previous snapshot.
    // Another Due between drawing and this call would record a screen that was not drawn.
    shown_ = seen_;
    drawn_at_ = Clock::now();
}

} // namespace pc
