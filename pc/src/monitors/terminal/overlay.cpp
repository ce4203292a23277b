/*
 * Turns the marks of a display into escape sequences laid over a picture already placed in
 * terminal cells. OverlaySequence checks that the marks apply, then fills an Overlay grid with one
 * entry per terminal cell: lines first, texts after them from top to bottom, so letters replace
 * lines. Colours are sampled from the frame, not taken from the marks. Sequence then prints the
 * used cells and skips the rest, which leaves the picture visible there; ColourParameters fits
 * each colour to what the terminal offers.
 */
#include "overlay.h"

#include <algorithm>
#include <vector>

#include "../../graphics/font8x8.h"
#include "../../graphics/marks.h"
#include "cp437.h"

namespace pc {
namespace {

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 255); }
int Green(uint32_t c) { return static_cast<int>(c >> 8 & 255); }
int Blue(uint32_t c) { return static_cast<int>(c & 255); }
// Squared distance: it is only ever compared, so no root is needed.
int Distance(uint32_t a, uint32_t b) {
    const int r = Red(a) - Red(b), g = Green(a) - Green(b), u = Blue(a) - Blue(b);
    return r * r + g * g + u * u;
}
// The weights add up to 1000, so the result stays within 0..255.
int Brightness(uint32_t c) { return (299 * Red(c) + 587 * Green(c) + 114 * Blue(c)) / 1000; }

// The terminal's sixteen colours in ANSI order (xterm's values).
constexpr uint32_t kSixteen[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
                                   0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};

// The nearest colour of the 256-colour cube and grey ramp (16..255).
int Nearest256(uint32_t rgb) {
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    auto level = [&](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
        return best;
    };
    const int r = level(Red(rgb)), g = level(Green(rgb)), b = level(Blue(rgb));
    // Example: 0x808080 has level 2 (135) in each channel, so the cube offers 16 + 72 + 12 + 2 =
    // 102, at a distance of 3 * 49 = 147. The grey ramp offers step 12, which is exactly 128, so
    // 244 is returned.
    const int cube = 16 + 36 * r + 6 * g + b;
    const uint32_t cube_rgb = static_cast<uint32_t>(levels[r] << 16 | levels[g] << 8 | levels[b]);
    // Greys run from 8 to 238 in steps of 10; the 5 rounds to the nearest step, and the clamp
    // catches brightness beyond either end.
    const int grey_step = std::clamp((Brightness(rgb) - 8 + 5) / 10, 0, 23);
    const uint32_t grey_level = static_cast<uint32_t>(8 + 10 * grey_step);
    const uint32_t grey_rgb = grey_level << 16 | grey_level << 8 | grey_level;
    // A tie goes to the cube. Pure black is in the cube only, as the ramp starts at 8.
    return Distance(rgb, grey_rgb) < Distance(rgb, cube_rgb) ? 232 + grey_step : cube;
}

// One terminal cell. While `used` is false nothing is printed for it; `text` keeps later marks
// from taking a cell that holds a letter.
struct Cell {
    bool used = false;
    bool text = false;
    char32_t character = U' ';
    uint32_t fg = 0, bg = 0;
};

// Holds references to the display and the frame, so both must outlive it. Grid positions count
// from 0 at the terminal's top left, not the picture's.
class Overlay {
public:
    Overlay(const DisplayMemory &display, const Frame &frame, const Placement &cells, int columns, int rows)
        : display_(display), frame_(frame), cells_(cells), columns_(columns), rows_(rows),
          grid_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}

    void AddLine(const ScreenMark &mark);
    void AddText(const ScreenMark &mark);
    std::string Sequence(TerminalColours colours) const;

private:
    // Marks may reach past the frame's edge; the nearest edge pixel stands in. The frame must be
    // at least 1 x 1.
    uint32_t Pixel(int x, int y) const {
        x = std::clamp(x, 0, frame_.width - 1);
        y = std::clamp(y, 0, frame_.height - 1);
        return frame_.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame_.width) +
                             static_cast<std::size_t>(x)];
    }
    // Scales a screen position to a terminal column inside the picture. With 640 pixels over 80
    // cells starting at column 10, x = 100.5 gives 12, so column 22.
    int Column(double x) const {
        return cells_.x + std::clamp(static_cast<int>(x * cells_.width / frame_.width), 0, cells_.width - 1);
    }
    int Row(double y) const {
        return cells_.y + std::clamp(static_cast<int>(y * cells_.height / frame_.height), 0, cells_.height - 1);
    }
    // The mean colour of the screen under cell (column, row).
    uint32_t Under(int column, int row) const;
    // Null for a cell outside the terminal; callers skip those.
    Cell *At(int column, int row) {
        if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
        return &grid_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
    }

    const DisplayMemory &display_;
    const Frame &frame_;
    Placement cells_;
    int columns_, rows_;
    std::vector<Cell> grid_;
};

// Averages the block of pixels the cell covers: with 320 pixels over 100 cells, cell 1 takes
// pixels 3 to 5. Where cells outnumber pixels, x0 and x1 can be equal, so at least one pixel is
// taken and n is never 0.
uint32_t Overlay::Under(int column, int row) const {
    const int x0 = (column - cells_.x) * frame_.width / cells_.width, x1 = (column - cells_.x + 1) * frame_.width / cells_.width;
    const int y0 = (row - cells_.y) * frame_.height / cells_.height, y1 = (row - cells_.y + 1) * frame_.height / cells_.height;
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < std::max(y1, y0 + 1); ++y)
        for (int x = x0; x < std::max(x1, x0 + 1); ++x, ++n) {
            const uint32_t c = Pixel(x, y);
            r += Red(c), g += Green(c), b += Blue(c);
        }
    return static_cast<uint32_t>(r / n) << 16 | static_cast<uint32_t>(g / n) << 8 | static_cast<uint32_t>(b / n);
}

void Overlay::AddLine(const ScreenMark &mark) {
    const bool across = mark.y == mark.y2;
    const int from = across ? Column(mark.x) : Row(mark.y), to = across ? Column(mark.x2) : Row(mark.y2);
    // The ends of a line may come in either order.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
        const int column = across ? i : Column(mark.x + 0.5), row = across ? Row(mark.y + 0.5) : i;
        Cell *cell = At(column, row);
        if (!cell || cell->text) continue;
        // A cross stays a cross, since it differs from both plain characters, while parallel lines
        // that fall into one cell remain a single line.
        const bool crossing = cell->used && cell->character != (across ? U'\u2500' : U'\u2502');
        cell->used = true;
        cell->character = crossing ? U'\u253c' : across ? U'\u2500' : U'\u2502';
        cell->bg = Under(column, row);
        // A line drawn by exclusive or has no one colour: the one that
        // stands out from what is under it.
        cell->fg = mark.exclusive ? (Brightness(cell->bg) < 128 ? 0xffffffu : 0u) : Pixel(mark.x, mark.y);
        // Too little contrast to be seen: black or white is used instead, whichever is farther. A
        // background of brightness 100 under a line of 150 gets white.
        if (std::abs(Brightness(cell->fg) - Brightness(cell->bg)) < 64)
            cell->fg = Brightness(cell->bg) < 128 ? 0xffffffu : 0u;
    }
}

// Finds the text's two colours by laying its glyphs over the screen, then puts it in the first
// row, from its own downwards, where no other text is in the way. When no such row is left, the
// text is dropped.
void Overlay::AddText(const ScreenMark &mark) {
    // No more than the mark's text, whatever length a damaged display says.
    const int length = std::min<int>(mark.length, kMarkText);
    // Its colours: the letters', and the most of what is around them.
    uint32_t fg = 0, bg = 0;
    bool found_fg = false, found_bg = false;
    // Stops as soon as both colours are known. One that is never found stays black, such as the
    // letters' colour for a text of blanks.
    for (int row = 0; row < kGlyphSize && !(found_fg && found_bg); ++row)
        for (int column = 0; column < kGlyphSize * length && !(found_fg && found_bg); ++column) {
            const uint8_t *glyph = Glyph(static_cast<unsigned char>(mark.text[column / kGlyphSize]));
            const int x = mark.x + column, y = mark.y + row;
            // The top bit of a glyph row is its leftmost pixel.
            const bool lit = glyph[row] & (0x80 >> (column % kGlyphSize));
            if (lit && !found_fg) fg = Pixel(x, y), found_fg = true;
            // An unlit pixel in the text's own colour is passed over, as taking it could make the
            // letters vanish into their background.
            if (!lit && !found_bg && ScreenPixel(display_, x, y) != mark.colour) bg = Pixel(x, y), found_bg = true;
        }
    int column = Column(mark.x + 0.5);
    // Moved left to fit: 10 letters at column 75 of 80 start at 70. A text wider than the terminal
    // starts at 0 and loses its end.
    if (column + length > columns_) column = std::max(0, columns_ - length);
    // Texts that would share cells go one below the other, in the order
    // they stand on the screen.
    for (int row = Row(mark.y + kGlyphSize / 2); row < rows_; ++row) {
        bool free = true;
        for (int i = 0; i < length && free; ++i)
            if (Cell *cell = At(column + i, row)) free = !cell->text;
        if (!free) continue;
        for (int i = 0; i < length; ++i)
            if (Cell *cell = At(column + i, row))
                *cell = Cell{true, true, Cp437ToUnicode(static_cast<uint8_t>(mark.text[i])), fg, bg};
        return;
    }
}

// Prints each run of neighbouring cells after one cursor move, relying on each character to
// advance the cursor by one column.
std::string Overlay::Sequence(TerminalColours colours) const {
    std::string out;
    for (int row = 0; row < rows_; ++row) {
        bool placed = false;
        uint32_t fg = 0, bg = 0;
        bool coloured = false;
        for (int column = 0; column < columns_; ++column) {
            const Cell &cell = grid_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                     static_cast<std::size_t>(column)];
            if (!cell.used) {
                // The cursor does not pass over a gap by itself, so the next used cell must be
                // addressed again. The colours remain in force.
                placed = false;
                continue;
            }
            // Terminal positions count from 1, the grid's from 0.
            if (!placed) out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
            placed = true;
            if (!coloured || cell.fg != fg || cell.bg != bg) {
                // The leading 0 clears attributes left over from the picture before the colours
                // are set.
                out += "\x1b[0;" + ColourParameters(cell.fg, false, colours) + ";" +
                       ColourParameters(cell.bg, true, colours) + "m";
                fg = cell.fg, bg = cell.bg, coloured = true;
            }
            char utf8[4];
            out.append(utf8, static_cast<std::size_t>(EncodeUtf8(cell.character, utf8)));
        }
    }
    if (!out.empty()) out += "\x1b[0m";
    return out;
}

} // namespace

std::string ColourParameters(uint32_t rgb, bool background, TerminalColours colours) {
    const int base = background ? 48 : 38;
    switch (colours) {
    case TerminalColours::Truecolor:
        return std::to_string(base) + ";2;" + std::to_string(Red(rgb)) + ";" + std::to_string(Green(rgb)) + ";" +
               std::to_string(Blue(rgb));
    case TerminalColours::Indexed256: return std::to_string(base) + ";5;" + std::to_string(Nearest256(rgb));
    case TerminalColours::Sixteen: break;
    }
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (Distance(rgb, kSixteen[i]) < Distance(rgb, kSixteen[best])) best = i;
    // Colours 8 to 15 are the bright codes, 60 above the normal ones: pure green is entry 10, so
    // 30 + 2 + 60 = 92 as foreground and 102 as background.
    return std::to_string((background ? 40 : 30) + (best & 7) + (best & 8 ? 60 : 0));
}

std::string OverlaySequence(const DisplayMemory &display, const Frame &frame, const Placement &cells,
                            TerminalColours colours, int columns, int rows) {
    const ScreenMarks &marks = display.marks;
    // Marks count only in graphics mode and while their change number equals the display's. The
    // sizes must be positive because the scaling divides by them.
    if (!display.state.graphics || marks.changes != display.state.changes || frame.width <= 0 ||
        frame.height <= 0 || cells.width <= 0 || cells.height <= 0)
        return "";
    std::vector<const ScreenMark *> texts;
    Overlay overlay(display, frame, cells, columns, rows);
    for (const ScreenMark &mark : marks.marks) {
        if (mark.kind == MarkKind::None || !MarkHolds(display, mark)) continue;
        if (mark.kind == MarkKind::Line) overlay.AddLine(mark);
        else texts.push_back(&mark);
    }
    // The order decides who keeps a contested row: the higher text, or the one further left at
    // equal height, is placed first and the later one moves down.
    std::sort(texts.begin(), texts.end(),
              [](const ScreenMark *a, const ScreenMark *b) { return a->y != b->y ? a->y < b->y : a->x < b->x; });
    for (const ScreenMark *text : texts) overlay.AddText(*text);
    return overlay.Sequence(colours);
}

} // namespace pc
