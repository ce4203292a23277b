// Reading back what the terminal monitor's symbols show: the escape
// sequences of a picture drawn with block symbols (cursor moves, colours,
// block elements, sextants) turned into the brightness a person sees, 8 x 8
// dots a cell, and compared with the screen's brightness over the same
// area.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixkit::test {

inline double Brightness(uint32_t rgb) {
    return 0.299 * (rgb >> 16 & 255) + 0.587 * (rgb >> 8 & 255) + 0.114 * (rgb & 255);
}

// The colour of a terminal colour index (xterm's palette).
inline uint32_t IndexedColour(int index) {
    static const uint32_t sixteen[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xc0c0c0, 0x808080, 0xff0000, 0x00ff00, 0xffff00,
                                         0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
    if (index < 16) return sixteen[index < 0 ? 0 : index];
    if (index >= 232) {
        const uint32_t g = static_cast<uint32_t>(8 + 10 * (index - 232));
        return g << 16 | g << 8 | g;
    }
    static const uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
}

// Which of a cell's 8 x 8 dots a symbol covers (bit 7 - x of row y); none
// for a character that is not a block element or a sextant.
inline std::optional<std::array<uint8_t, 8>> SymbolDots(char32_t c) {
    std::array<uint8_t, 8> rows{};
    auto fill = [&](int x0, int y0, int x1, int y1) { // dots x0..x1-1, y0..y1-1
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) rows[y] |= static_cast<uint8_t>(0x80 >> x);
    };
    if (c == U' ') return rows;
    if (c == U'\u2580') fill(0, 0, 8, 4);
    else if (c >= U'\u2581' && c <= U'\u2588') fill(0, 8 - static_cast<int>(c - U'\u2580'), 8, 8);
    else if (c >= U'\u2589' && c <= U'\u258f') fill(0, 0, 8 - static_cast<int>(c - U'\u2588'), 8);
    else if (c == U'\u2590') fill(4, 0, 8, 8);
    else if (c >= U'\u2591' && c <= U'\u2593') { // shades: a quarter, half, three quarters of the dots
        const int level = static_cast<int>(c - U'\u2590');
        static const int bayer[2][2] = {{0, 2}, {3, 1}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (bayer[y & 1][x & 1] < level) rows[y] |= static_cast<uint8_t>(0x80 >> x);
    } else if (c == U'\u2594') fill(0, 0, 8, 1);
    else if (c == U'\u2595') fill(7, 0, 8, 8);
    else if (c >= U'\u2596' && c <= U'\u259f') {
        // quadrants: upper left 1, upper right 2, lower left 4, lower right 8
        static const int quads[10] = {4, 8, 1, 1 | 4 | 8, 1 | 8, 1 | 2 | 4, 1 | 2 | 8, 2, 2 | 4, 2 | 4 | 8};
        const int q = quads[c - U'\u2596'];
        if (q & 1) fill(0, 0, 4, 4);
        if (q & 2) fill(4, 0, 8, 4);
        if (q & 4) fill(0, 4, 4, 8);
        if (q & 8) fill(4, 4, 8, 8);
    } else if (c >= U'\U0001fb00' && c <= U'\U0001fb3b') {
        // sextants: the 2 x 3 patterns 1..62 without the two halves (21, 42)
        int n = static_cast<int>(c - U'\U0001fb00') + 1;
        if (n >= 21) ++n;
        if (n >= 42) ++n;
        for (int bit = 0; bit < 6; ++bit)
            if (n >> bit & 1) {
                const int x = bit % 2 * 4, y0 = bit / 2 * 8 / 3, y1 = (bit / 2 + 1) * 8 / 3;
                fill(x, y0, x + 4, y1);
            }
    } else return std::nullopt;
    return rows;
}

// The picture a symbols output shows: `columns` x `rows` cells, 8 x 8 dots
// each, as brightness. Cells nothing was written to are -1.
struct SymbolPicture {
    int columns = 0, rows = 0;
    std::vector<double> dots; // (8 * columns) x (8 * rows)
    int unknown = 0;          // characters that are not block symbols
    std::vector<std::string> lines; // each row's characters as UTF-8
    std::vector<uint32_t> colours;  // each dot's colour (0xRRGGBB), as dots

    double Dot(int x, int y) const { return dots[static_cast<std::size_t>(y) * 8 * columns + x]; }
};

// The numbers of a control sequence's parameters ("38;5;12"), 0 for an
// empty one or one that is not a number.
inline std::vector<int> CsiNumbers(const std::string &body) {
    std::vector<int> n;
    std::size_t s = 0;
    while (s <= body.size()) {
        std::size_t e = body.find(';', s);
        if (e == std::string::npos) e = body.size();
        n.push_back(body.substr(s, e - s).empty() || !isdigit(static_cast<unsigned char>(body[s]))
                        ? 0
                        : std::stoi(body.substr(s, e - s)));
        s = e + 1;
    }
    return n;
}

// The colours a terminal writes in, as SGR sequences set them.
struct Pen {
    uint32_t foreground, background; // the terminal's defaults
    uint32_t fg = foreground, bg = background;
    bool reverse = false;

    uint32_t On() const { return reverse ? bg : fg; }
    uint32_t Off() const { return reverse ? fg : bg; }

    // An SGR sequence's parameters `n`.
    void Apply(const std::vector<int> &n) {
        for (std::size_t k = 0; k < n.size(); ++k) {
            const int v = n[k];
            if (v == 0) fg = foreground, bg = background, reverse = false;
            else if (v == 7) reverse = true;
            else if (v == 27) reverse = false;
            else if (v == 39) fg = foreground;
            else if (v == 49) bg = background;
            else if ((v == 38 || v == 48) && k + 1 < n.size()) {
                uint32_t c = 0;
                if (n[k + 1] == 2 && k + 4 < n.size()) {
                    c = static_cast<uint32_t>(n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4]);
                    k += 4;
                } else if (n[k + 1] == 5 && k + 2 < n.size()) {
                    c = IndexedColour(n[k + 2]);
                    k += 2;
                }
                (v == 38 ? fg : bg) = c;
            } else if (v >= 30 && v <= 37) fg = IndexedColour(v - 30);
            else if (v >= 90 && v <= 97) fg = IndexedColour(v - 90 + 8);
            else if (v >= 40 && v <= 47) bg = IndexedColour(v - 40);
            else if (v >= 100 && v <= 107) bg = IndexedColour(v - 100 + 8);
        }
    }
};

// Reads `out` (cursor positions, SGR colours, UTF-8 characters; or rows
// that line feeds end, as a terminal's screen is captured) onto a terminal
// of `columns` x `rows`; `background` is the terminal's default.
inline SymbolPicture ReadSymbols(const std::string &out, int columns, int rows, uint32_t background = 0,
                                 uint32_t foreground = 0xc0c0c0) {
    SymbolPicture p{columns, rows, std::vector<double>(static_cast<std::size_t>(64) * columns * rows, -1.0), 0,
                    std::vector<std::string>(static_cast<std::size_t>(rows), std::string(columns, ' ')),
                    std::vector<uint32_t>(static_cast<std::size_t>(64) * columns * rows, background)};
    std::vector<std::vector<std::string>> chars(rows, std::vector<std::string>(columns, " "));
    Pen pen{foreground, background};
    int x = 0, y = 0;
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7e)) ++end;
            const std::vector<int> n = CsiNumbers(out.substr(i + 2, end - i - 2));
            const char op = end < out.size() ? out[end] : 0;
            if (op == 'H') {
                y = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
                x = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
            } else if (op == 'm') {
                pen.Apply(n);
            }
            i = end + 1;
            continue;
        }
        if (out[i] == '\n' || out[i] == '\r') { // a captured screen: row after row
            if (out[i] == '\n') ++y;
            x = 0;
            ++i;
            continue;
        }
        const auto b = static_cast<unsigned char>(out[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0xff >> (length + 1));
        for (std::size_t k = 1; k < length && i + k < out.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(out[i + k]) & 0x3f);
        if (x >= 0 && x < columns && y >= 0 && y < rows) {
            chars[y][x] = out.substr(i, length);
            auto dots = SymbolDots(c);
            if (!dots) ++p.unknown;
            const uint32_t on = pen.On(), off = pen.Off();
            for (int dy = 0; dy < 8; ++dy)
                for (int dx = 0; dx < 8; ++dx) {
                    const bool lit = dots && ((*dots)[dy] >> (7 - dx) & 1);
                    const std::size_t dot = static_cast<std::size_t>(8 * y + dy) * 8 * columns + 8 * x + dx;
                    p.dots[dot] = Brightness(lit ? on : off);
                    p.colours[dot] = lit ? on : off;
                }
        }
        ++x;
        i += length;
    }
    for (int r = 0; r < rows; ++r) {
        p.lines[r].clear();
        for (const auto &c : chars[r]) p.lines[r] += c;
    }
    return p;
}

// The mean brightness of a picture's pixels (0x00RRGGBB, `width` wide)
// over the part [x0, x1) x [y0, y1), in fractions of pixels.
inline double MeanBrightness(const std::vector<uint32_t> &pixels, int width, double x0, double y0, double x1,
                             double y1) {
    double sum = 0, weight = 0;
    for (int y = static_cast<int>(y0); y < std::ceil(y1); ++y)
        for (int x = static_cast<int>(x0); x < std::ceil(x1); ++x) {
            const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                             (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
            sum += w * Brightness(pixels[static_cast<std::size_t>(y) * width + x]);
            weight += w;
        }
    return weight > 0 ? sum / weight : 0;
}

// How far the symbols' brightness is from the screen's, averaged over
// blocks of `block_width` x `block_height` dots (8 x 8 a cell) of the
// picture at cells (cx, cy, cw, ch): the mean and the largest difference
// (0..255).
struct BrightnessError {
    double mean = 0, worst = 0;
};
inline BrightnessError CompareBlocks(const SymbolPicture &shown, int cx, int cy, int cw, int ch,
                                     const std::vector<uint32_t> &pixels, int width, int height, int block_width,
                                     int block_height) {
    BrightnessError error;
    int blocks = 0;
    const double sx = static_cast<double>(width) / (8 * cw), sy = static_cast<double>(height) / (8 * ch);
    for (int by = 0; by + block_height <= 8 * ch; by += block_height)
        for (int bx = 0; bx + block_width <= 8 * cw; bx += block_width) {
            double sum = 0;
            for (int y = 8 * cy + by; y < 8 * cy + by + block_height; ++y)
                for (int x = 8 * cx + bx; x < 8 * cx + bx + block_width; ++x) sum += shown.Dot(x, y);
            const double seen = sum / (block_width * block_height);
            const double truth =
                MeanBrightness(pixels, width, bx * sx, by * sy, (bx + block_width) * sx, (by + block_height) * sy);
            const double d = std::fabs(seen - truth);
            error.mean += d;
            error.worst = std::max(error.worst, d);
            ++blocks;
        }
    if (blocks) error.mean /= blocks;
    return error;
}

// The mean brightness of the 8 x 8 dots of cell (x, y).
inline double CellMean(const SymbolPicture &shown, int x, int y) {
    double sum = 0;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) sum += shown.Dot(8 * x + dx, 8 * y + dy);
    return sum / 64;
}

// How much the cells of a picture at cells (cx, cy, cw, ch) differ in
// brightness: the standard deviation of the cells' means (0 for a flat
// colour shown flat).
inline double CellSpread(const SymbolPicture &shown, int cx, int cy, int cw, int ch) {
    std::vector<double> means;
    for (int y = cy; y < cy + ch; ++y)
        for (int x = cx; x < cx + cw; ++x) means.push_back(CellMean(shown, x, y));
    double mean = 0, spread = 0;
    for (double m : means) mean += m / static_cast<double>(means.size());
    for (double m : means) spread += (m - mean) * (m - mean) / static_cast<double>(means.size());
    return std::sqrt(spread);
}

} // namespace pixkit::test
