// The kernel's drawing primitives. Every write goes through the clip
// rectangle, which lies within the screen, which lies within the memory.
#include <algorithm>
#include <cstdlib>

#include "font8x8.h"
#include "kernel.h"
#include "pc/graphics.h"

namespace pc {
namespace {

// A side of 65536 still fits the 16-bit header because the header stores the side less one, 65535.
constexpr long long kMaxImageSide = 65536;

// Products of two coordinate spans need more than 64 bits at the extremes.
__extension__ typedef __int128 Wide;

// True when an image of width x height pixels has a size imagesize can
// count: each side fits the header's 16 bits, and 4 + width * height fits
// an unsigned.
bool ImageFits(long long width, long long height) {
    // The sides are tested first, so the product is taken of numbers up to 65536 and cannot
    // overflow. Two sides of 65536 pass those tests but give 4294967296 bytes, which the last test
    // refuses.
    return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= 0xFFFFFFFFLL - 4;
}

void Order(long long &low, long long &high) {
    if (low > high) std::swap(low, high);
}

// NOT_PUT sets the high bits too: in 16 colours, pixel 5 becomes 0xFA. The callers therefore mask
// the result, here to 0x0A. Copying is the default case.
uint8_t Combine(uint8_t under, uint8_t pixel, int op) {
    switch (op) {
    case XOR_PUT: return static_cast<uint8_t>(under ^ pixel);
    case OR_PUT: return static_cast<uint8_t>(under | pixel);
    case AND_PUT: return static_cast<uint8_t>(under & pixel);
    case NOT_PUT: return static_cast<uint8_t>(~pixel);
    default: return pixel;
    }
}

} // namespace

unsigned Kernel::GetPixel(int x, int y) const {
    // Widening before the addition keeps an extreme coordinate plus the viewport origin from
    // overflowing an int. The narrowing casts below are sound because the clip test has passed by
    // then.
    long long sx = static_cast<long long>(origin_x_) + x, sy = static_cast<long long>(origin_y_) + y;
    if (!clip_.Contains(sx, sy)) return 0;
    return surface_.Get(static_cast<int>(sx), static_cast<int>(sy));
}

// Takes screen coordinates with both ends included, in either order. It clips to clip_ alone and
// does not test for a graphics mode, so callers do that and add the origin first. The colour is
// stored as given, without the write mode.
void Kernel::FillRect(long long left, long long top, long long right, long long bottom, uint8_t color) {
    Order(left, right);
    Order(top, bottom);
    left = std::max<long long>(left, clip_.left);
    top = std::max<long long>(top, clip_.top);
    right = std::min<long long>(right, clip_.right);
    bottom = std::min<long long>(bottom, clip_.bottom);
    // Nothing of the rectangle is inside the clip. Without this return the memset length below
    // could come from a negative difference.
    if (left > right || top > bottom) return;
    for (long long y = top; y <= bottom; ++y) {
        if (surface_.is_hercules) {
            for (long long x = left; x <= right; ++x) surface_.Set(static_cast<int>(x), static_cast<int>(y), color);
        } else {
            // Linear memory holds one byte a pixel, so a row is a single memset. Hercules memory
            // has no such layout and goes through Set pixel by pixel.
            std::memset(surface_.linear + y * surface_.width + left, color, static_cast<std::size_t>(right - left + 1));
        }
    }
}

void Kernel::ClearDevice() {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    // Clears the whole drawing memory of the mode, whatever the viewport and clip are, and leaves
    // both of them unchanged.
    if (surface_.is_hercules)
        std::memset(surface_.hercules, 0, kHerculesPageBytes);
    else
        std::memset(surface_.linear, 0, static_cast<std::size_t>(surface_.width) * static_cast<std::size_t>(surface_.height));
    // Marks describe what was drawn, so they are dropped together with the pixels they stand for.
    DropMarks(screen_);
}

void Kernel::ClearViewport() {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    // FillRect knows no other limit than clip_, so the viewport is put in its place for the one
    // call. The saved value must come back before returning, or later drawing would clip wrongly.
    Rect saved = clip_;
    clip_ = viewport_; // the viewport is cleared whether it clips or not
    FillRect(viewport_.left, viewport_.top, viewport_.right, viewport_.bottom, 0);
    clip_ = saved;
    DropMarks(viewport_);
}

void Kernel::Bar(int left, int top, int right, int bottom) {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    // The corners may come in any order and lie far outside the screen; FillRect orders and clips
    // them. An empty fill paints colour 0 and ignores the fill colour.
    FillRect(static_cast<long long>(origin_x_) + left, static_cast<long long>(origin_y_) + top,
             static_cast<long long>(origin_x_) + right, static_cast<long long>(origin_y_) + bottom,
             fill_pattern_ == EMPTY_FILL ? 0 : fill_color_);
}

// The line's pixels: along the major axis every coordinate from one end to
// the other, the minor coordinate rounded (halves upwards) from the exact
// line. The ends are ordered along the major axis first, so a line drawn
// either way round has the same pixels. Only the part of the major axis
// that meets the clip rectangle is walked.
void Kernel::Line(int x1, int y1, int x2, int y2) {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    long long ax = static_cast<long long>(origin_x_) + x1, ay = static_cast<long long>(origin_y_) + y1;
    long long bx = static_cast<long long>(origin_x_) + x2, by = static_cast<long long>(origin_y_) + y2;
    ScreenMark mark;
    bool crossed[kMarkCount] = {};
    // The mark is worked out from the ends as given, before they are swapped below. Crossed lines
    // are looked up before the first pixel is plotted, and the findings go to MarkLine after the
    // last.
    const bool marked = LineMarkFor(ax, ay, bx, by, &mark);
    if (marked) CrossedLines(mark, crossed);
    // A tie counts as not steep, so a 45 degree line is walked along x.
    bool steep = std::llabs(by - ay) > std::llabs(bx - ax);
    // Work in (major, minor) coordinates.
    long long m1 = steep ? ay : ax, n1 = steep ? ax : ay, m2 = steep ? by : bx, n2 = steep ? bx : by;
    // The minor ends are swapped with the major ones, or the line would slope the other way.
    if (m1 > m2) {
        std::swap(m1, m2);
        std::swap(n1, n2);
    }
    long long length = m2 - m1; // >= |n2 - n1|
    long long rise = n2 - n1;
    long long low = steep ? clip_.top : clip_.left, high = steep ? clip_.bottom : clip_.right;
    // The loop is bounded by the clip rectangle, so a line with far-off ends costs no more than
    // the visible span. The minor coordinate is not bounded here and can fall outside.
    long long first = std::max(m1, low), last = std::min(m2, high);
    for (long long m = first; m <= last; ++m) {
        long long n = n1;
        // A length of 0 is a single point, since the major span is the longer one; it is plotted
        // at n1 without dividing by zero.
        if (length > 0) {
            long long step = m - m1;
            // Each pixel is computed from n1 and not from its neighbour, so a clipped start gives
            // the same pixels as the full line. From (0,0) to (4,2), step 1 gives (2*1*2 + 4) / 8
            // = 1 and step 2 gives 12 / 8 = 1.
            Wide numerator = Wide{2} * step * std::llabs(rise) + length; // rounds halves upwards
            auto offset = static_cast<long long>(numerator / (Wide{2} * length));
            // The offset is a magnitude, so an exact half moves away from n1 in both directions:
            // from (0,2) to (4,0), step 1 is exactly 1.5 and gives 2 - 1 = 1.
            n = rise >= 0 ? n1 + offset : n1 - offset;
        }
        if (steep)
            Plot(n, m);
        else
            Plot(m, n);
    }
    if (marked) MarkLine(mark, crossed);
}

// Needs no graphics mode. The corners may come in either order: 0,0 to 9,4 is 10 x 5 pixels, so 54
// bytes with the header.
unsigned Kernel::ImageSize(int left, int top, int right, int bottom) {
    long long width = std::llabs(static_cast<long long>(right) - left) + 1;
    long long height = std::llabs(static_cast<long long>(bottom) - top) + 1;
    if (!ImageFits(width, height)) {
        result_ = grError;
        return 0;
    }
    return static_cast<unsigned>(4 + width * height);
}

void Kernel::GetImage(int left, int top, int right, int bottom, void *bitmap) {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    long long l = static_cast<long long>(origin_x_) + left, t = static_cast<long long>(origin_y_) + top;
    long long r = static_cast<long long>(origin_x_) + right, b = static_cast<long long>(origin_y_) + bottom;
    Order(l, r);
    Order(t, b);
    long long width = r - l + 1, height = b - t + 1;
    // The size test comes before the first write, as the header could not describe a larger image.
    // The caller's buffer must hold the 4 + width * height bytes that ImageSize counts.
    if (!bitmap || !ImageFits(width, height)) {
        result_ = grError;
        return;
    }
    auto *out = static_cast<uint8_t *>(bitmap);
    // Width and height are stored less one, low byte first: a width of 320 is 319, or 0x3F then
    // 0x01. PutImage adds the one back.
    out[0] = static_cast<uint8_t>((width - 1) & 0xFF);
    out[1] = static_cast<uint8_t>((width - 1) >> 8);
    out[2] = static_cast<uint8_t>((height - 1) & 0xFF);
    out[3] = static_cast<uint8_t>((height - 1) >> 8);
    uint8_t *pixel = out + 4;
    // Reading is limited by the screen and not by the clip rectangle. Pixels off the screen are
    // stored as 0, so the rows keep their full width and PutImage can index them.
    for (long long y = t; y <= b; ++y)
        for (long long x = l; x <= r; ++x)
            *pixel++ = screen_.Contains(x, y) ? surface_.Get(static_cast<int>(x), static_cast<int>(y)) : 0;
}

void Kernel::PutImage(int left, int top, const void *bitmap, int op) {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    // The range test relies on the put operations being consecutive from COPY_PUT to NOT_PUT.
    if (!bitmap || op < COPY_PUT || op > NOT_PUT) {
        result_ = grError;
        return;
    }
    const auto *in = static_cast<const uint8_t *>(bitmap);
    // The size comes from the image's own header, so the buffer must hold as many pixels as its
    // first four bytes claim.
    long long width = (in[0] | in[1] << 8) + 1, height = (in[2] | in[3] << 8) + 1;
    const uint8_t *pixels = in + 4;
    long long sx = static_cast<long long>(origin_x_) + left, sy = static_cast<long long>(origin_y_) + top;
    // The part to draw is cut to the clip rectangle once, so the loops below need no test for a
    // pixel.
    long long x0 = std::max<long long>(sx, clip_.left), x1 = std::min<long long>(sx + width - 1, clip_.right);
    long long y0 = std::max<long long>(sy, clip_.top), y1 = std::min<long long>(sy + height - 1, clip_.bottom);
    if (x0 > x1 || y0 > y1) return;
    const uint8_t mask = surface_.mask;
    const std::size_t span = static_cast<std::size_t>(x1 - x0 + 1);
    for (long long y = y0; y <= y1; ++y) {
        // Rows keep the image's full width even when clipped. With sx at -3 and the clip starting
        // at 0, x0 - sx skips the first 3 pixels of the row.
        const uint8_t *source = pixels + (y - sy) * width + (x0 - sx);
        // A plain copy is right just for 256 colours; with a smaller mask the bytes may carry bits
        // the mode does not have.
        if (!surface_.is_hercules && op == COPY_PUT && mask == 0xFF) {
            std::memcpy(surface_.linear + y * surface_.width + x0, source, span);
            continue;
        }
        if (!surface_.is_hercules) {
            uint8_t *target = surface_.linear + y * surface_.width + x0;
            for (std::size_t i = 0; i < span; ++i)
                target[i] = static_cast<uint8_t>(Combine(target[i], source[i], op) & mask);
            continue;
        }
        for (std::size_t i = 0; i < span; ++i) {
            int x = static_cast<int>(x0) + static_cast<int>(i);
            uint8_t under = surface_.Get(x, static_cast<int>(y));
            surface_.Set(x, static_cast<int>(y), static_cast<uint8_t>(Combine(under, source[i], op) & mask));
        }
    }
}

void Kernel::OutText(int x, int y, const char *text) {
    if (!active_) {
        result_ = grNoInitGraph;
        return;
    }
    // Null text draws nothing and leaves the result code alone.
    if (!text) return;
    long long sx = static_cast<long long>(origin_x_) + x, sy = static_cast<long long>(origin_y_) + y;
    // The first run of letters that are whole on the screen is marked.
    const char *whole = nullptr;
    // The run is kept as a start and a length, and grows while the current letter directly follows
    // it. A later whole letter after a gap would not be added.
    int whole_length = 0;
    long long whole_x = 0;
    for (; *text; ++text, sx += kGlyphSize) {
        if (clip_.Contains(sx, sy) && clip_.Contains(sx + kGlyphSize - 1, sy + kGlyphSize - 1)) {
            if (!whole) whole = text, whole_x = sx;
            if (whole + whole_length == text) ++whole_length;
        }
        // Letters advance to the right, so nothing after this one can be visible. A letter left of
        // the clip is skipped instead, since later ones may reach it.
        if (sx > clip_.right) break;
        if (sx + kGlyphSize <= clip_.left) continue;
        // The cast keeps characters above 127 from becoming negative where char is signed. Just
        // the set bits of the glyph are written, so the background shows through, and the write
        // mode is not consulted.
        const uint8_t *glyph = Glyph(static_cast<unsigned char>(*text));
        for (int row = 0; row < kGlyphSize; ++row)
            for (int column = 0; column < kGlyphSize; ++column)
                if (glyph[row] & (0x80 >> column) && clip_.Contains(sx + column, sy + row))
                    surface_.Set(static_cast<int>(sx + column), static_cast<int>(sy + row), color_);
    }
    if (whole) MarkText(whole_x, sy, whole, whole_length);
}

} // namespace pc
