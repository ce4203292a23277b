/*
 * Keeps a small table, in the shared display, of the text and straight lines drawn on the screen,
 * and tells from the pixels whether an entry still shows. For a line the order of calls matters:
 * LineMarkFor builds the mark, CrossedLines runs before the pixels are drawn, MarkLine after. A
 * table whose `changes` differs from the display state's belongs to another mode; it is ignored
 * until NewMark clears it.
 */
#include "marks.h"

#include <algorithm>

#include "font8x8.h"
#include "kernel.h"

namespace pc {

namespace {

// Reads screen pixels of the current mode, its geometry checked once.
class PixelReader {
public:
    explicit PixelReader(const DisplayMemory &display) : display_(display), g_(CheckedGeometry(display.state)) {}
    uint8_t At(int x, int y) const {
        // Off the screen reads as 0, so callers may walk a glyph or line past an edge without
        // clipping it first.
        if (g_.memory == Memory::None || x < 0 || y < 0 || x >= g_.width || y >= g_.height) return 0;
        // The leftmost pixel is a byte's top bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
        if (g_.memory == Memory::Hercules)
            return static_cast<uint8_t>(display_.hercules[HerculesRowOffset(y) + static_cast<unsigned>(x >> 3)] >>
                                        (7 - (x & 7)) & 1);
        return display_.linear[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_.width) +
                               static_cast<unsigned>(x)];
    }

private:
    const DisplayMemory &display_;
    Geometry g_;
};

} // namespace

uint8_t ScreenPixel(const DisplayMemory &display, int x, int y) { return PixelReader(display).At(x, y); }

// The ends are sorted first, so the direction of drawing doesn't matter. One changed pixel always
// changes the hash; several together could, rarely, cancel out.
uint32_t LineCheck(const DisplayMemory &display, const ScreenMark &mark) {
    const PixelReader screen(display);
    uint32_t hash = 2166136261u; // FNV-1a
    const bool across = mark.y == mark.y2;
    const int from = across ? std::min(mark.x, mark.x2) : std::min(mark.y, mark.y2);
    const int to = across ? std::max(mark.x, mark.x2) : std::max(mark.y, mark.y2);
    for (int i = from; i <= to; ++i) {
        hash ^= across ? screen.At(i, mark.y) : screen.At(mark.x, i);
        hash *= 16777619u;
    }
    return hash;
}

bool MarkHolds(const DisplayMemory &display, const ScreenMark &mark) {
    if (mark.kind == MarkKind::Line) return LineCheck(display, mark) == mark.check;
    if (mark.kind != MarkKind::Text || mark.length == 0) return false;
    // A line drawn across the text (a cross-hair) may change some of its
    // pixels; anything drawn over it changes most.
    const PixelReader screen(display);
    int lit = 0, wrong = 0, around = 0, other = 0;
    for (int i = 0; i < mark.length && i < kMarkText; ++i) {
        const uint8_t *glyph = Glyph(static_cast<unsigned char>(mark.text[i]));
        for (int row = 0; row < kGlyphSize; ++row)
            for (int column = 0; column < kGlyphSize; ++column) {
                const uint8_t pixel = screen.At(mark.x + i * kGlyphSize + column, mark.y + row);
                if (glyph[row] & (0x80 >> column)) {
                    wrong += pixel != mark.colour;
                    ++lit;
                } else {
                    ++around;
                    other += pixel != mark.colour;
                }
            }
    }
    // A quarter of the lit pixels may differ, but more than half of those around must not have the
    // text's colour. With 20 lit and 44 around, 5 wrong still pass and at least 23 others are
    // needed. Requiring lit > 0 means that text with no lit pixel never holds.
    return lit > 0 && 4 * wrong <= lit && 2 * other > around;
}

// Hands out the table's slots in rotation, so a full table loses its oldest entry. The slot
// returned is already blank and belongs to the display; the caller only fills it in.
ScreenMark *Kernel::NewMark() {
    ScreenMarks &marks = display_.marks;
    if (marks.changes != display_.state.changes) {
        // Marks of another mode (or another program's): gone.
        std::fill(std::begin(marks.marks), std::end(marks.marks), ScreenMark{});
        marks.changes = display_.state.changes;
        marks.next = 0;
    }
    ScreenMark *mark = &marks.marks[marks.next % kMarkCount];
    marks.next = (marks.next + 1) % kMarkCount;
    *mark = ScreenMark{};
    return mark;
}

// Takes screen coordinates, not viewport ones. Text that starts off the screen gets no mark; text
// that starts on it and runs off the right edge does.
void Kernel::MarkText(long long x, long long y, const char *text, int length) {
    if (length <= 0 || x < 0 || y < 0 || x > screen_.right || y > screen_.bottom) return;
    // Text drawn again at its place (a readout updated) takes the old mark's place.
    if (display_.marks.changes == display_.state.changes)
        for (ScreenMark &m : display_.marks.marks)
            if (m.kind == MarkKind::Text && m.x == x && m.y == y) m = ScreenMark{};
    ScreenMark *mark = NewMark();
    mark->kind = MarkKind::Text;
    mark->colour = color_;
    mark->x = static_cast<int16_t>(x);
    mark->y = static_cast<int16_t>(y);
    // Longer text is marked by its first kMarkText characters only, so MarkHolds and DropMarks
    // don't look at the rest.
    mark->length = static_cast<uint8_t>(std::min(length, kMarkText));
    std::copy(text, text + mark->length, mark->text);
}

namespace {

// True when line marks `a` and `b` share a pixel.
bool Cross(const ScreenMark &a, const ScreenMark &b) {
    // Both marks are one pixel thick, so overlap on both axes means a shared pixel: row 5 from x 0
    // to 10 and column 10 from y 5 to 9 meet at (10, 5).
    return std::min(a.x, a.x2) <= std::max(b.x, b.x2) && std::min(b.x, b.x2) <= std::max(a.x, a.x2) &&
           std::min(a.y, a.y2) <= std::max(b.y, b.y2) && std::min(b.y, b.y2) <= std::max(a.y, a.y2);
}

} // namespace

bool Kernel::LineMarkFor(long long x1, long long y1, long long x2, long long y2, ScreenMark *line) const {
    if (x1 != x2 && y1 != y2) return false; // only lines along a row or a column
    const bool across = y1 == y2;
    // Sorts the ends and cuts them to the clip rectangle: x from 700 to -5 with a clip of 0..639
    // becomes 0..639. MarkLine relies on this order to recognise the same line drawn backwards.
    const long long from = std::max<long long>(std::min(across ? x1 : y1, across ? x2 : y2), across ? clip_.left : clip_.top);
    const long long to = std::min<long long>(std::max(across ? x1 : y1, across ? x2 : y2), across ? clip_.right : clip_.bottom);
    if (from > to || !(across ? y1 >= clip_.top && y1 <= clip_.bottom : x1 >= clip_.left && x1 <= clip_.right))
        return false;
    *line = ScreenMark{};
    line->kind = MarkKind::Line;
    line->colour = color_;
    line->exclusive = write_mode_ == 1;
    line->x = static_cast<int16_t>(across ? from : x1);
    line->x2 = static_cast<int16_t>(across ? to : x1);
    line->y = static_cast<int16_t>(across ? y1 : from);
    line->y2 = static_cast<int16_t>(across ? y1 : to);
    return true;
}

void Kernel::CrossedLines(const ScreenMark &line, bool (&crossed)[kMarkCount]) const {
    // Leaves `crossed` unwritten here; MarkLine makes the same test before it reads the array.
    if (display_.marks.changes != display_.state.changes) return;
    for (int i = 0; i < kMarkCount; ++i) {
        const ScreenMark &m = display_.marks.marks[i];
        // Must be asked before the new line is drawn, since its pixels could break the old line's
        // hash. The pixel reading comes last because it is the costly test.
        crossed[i] = m.kind == MarkKind::Line && Cross(m, line) && MarkHolds(display_, m);
    }
}

void Kernel::MarkLine(ScreenMark line, const bool (&crossed)[kMarkCount]) {
    if (display_.marks.changes == display_.state.changes) {
        // Lines it crossed that were shown still are (exclusive or changed
        // the pixels where they meet).
        for (int i = 0; i < kMarkCount; ++i)
            if (crossed[i]) display_.marks.marks[i].check = LineCheck(display_, display_.marks.marks[i]);
        for (ScreenMark &m : display_.marks.marks)
            if (m.kind == MarkKind::Line && m.x == line.x && m.y == line.y && m.x2 == line.x2 && m.y2 == line.y2) {
                // The same line again: by exclusive or it takes itself away;
                // drawn over, the new mark replaces the old.
                m = ScreenMark{};
                if (line.exclusive) return;
            }
    }
    // Hashes the screen as it is now, so the line's pixels must already be there.
    line.check = LineCheck(display_, line);
    *NewMark() = line;
}

void Kernel::DropMarks(const Rect &area) {
    ScreenMarks &marks = display_.marks;
    if (marks.changes != display_.state.changes) return;
    for (ScreenMark &m : marks.marks) {
        // Three letters at x = 16 reach to 16 + 3 * kGlyphSize - 1. A line's box needs no sorting,
        // as LineMarkFor stores the smaller end first.
        Rect box{m.x, m.y, m.kind == MarkKind::Text ? m.x + m.length * kGlyphSize - 1 : m.x2,
                 m.kind == MarkKind::Text ? m.y + kGlyphSize - 1 : m.y2};
        if (m.kind != MarkKind::None && box.left <= area.right && box.right >= area.left && box.top <= area.bottom &&
            box.bottom >= area.top)
            m = ScreenMark{};
    }
}

} // namespace pc
