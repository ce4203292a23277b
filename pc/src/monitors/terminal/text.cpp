/*
 * Turns the text screen into one string of escape sequences and UTF-8. TextScreenSequence walks
 * the visible cells row by row and asks AttributeParameters for new parameters only where the
 * attribute changes, so a run of equal cells costs one sequence. No state is kept between calls.
 */
#include "text.h"

#include "cp437.h"

namespace pc {
namespace {

// PC colour numbers (blue is 1, red 4) as ANSI colour numbers (red 1, blue 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

std::string AttributeParameters(uint8_t attribute, bool monochrome) {
    const int fg = attribute & 15, bg = attribute >> 4 & 7;
    const bool blink = attribute & 0x80;
    // The leading 0 resets what the cell before set, so the result never depends on the order of
    // cells.
    std::string p = "0";
    if (monochrome) { // dark, normal, bright; a lit background is reverse video
        if (bg != 0) p += ";7";
        else if (fg == 0) p += ";8";
        if (fg & 8) p += ";1";
        if (fg == 1) p += ";4"; // the monochrome adapter's underline
    } else if ((attribute & 0x7F) == 0x07) {
        // normal text: the terminal's own colours
    } else if ((attribute & 0x7F) == 0x70) {
        p += ";7";
    } else if ((attribute & 0x7F) == 0x0F) {
        p += ";1";
    } else {
        // Attribute 0x1E: fg 14 has the bright bit, so 90 + kAnsi[6] = 93; bg 1 gives 40 +
        // kAnsi[1] = 44.
        p += ";" + std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
        p += ";" + std::to_string(40 + kAnsi[bg]);
    }
    if (blink) p += ";5";
    return p;
}

std::string TextScreenSequence(const DisplayMemory &display, bool monochrome, int columns, int rows) {
    std::string out;
    out.reserve(kTextRows * kTextColumns * 3 + 256);
    const int shown_rows = rows < kTextRows ? rows : kTextRows;
    const int shown_columns = columns < kTextColumns ? columns : kTextColumns;
    for (int y = 0; y < shown_rows; ++y) {
        out += "\x1b[" + std::to_string(y + 1) + ";1H";
        // No attribute byte equals -1, so the first cell of a row sends its attributes, which the
        // reset ending the row before makes necessary.
        int current = -1;
        for (int x = 0; x < shown_columns; ++x) {
            const TextCell cell = display.text[y][x];
            if (cell.attribute != current) {
                out += "\x1b[" + AttributeParameters(cell.attribute, monochrome) + "m";
                current = cell.attribute;
            }
            char utf8[4];
            out.append(utf8, static_cast<std::size_t>(EncodeUtf8(Cp437ToUnicode(cell.character), utf8)));
        }
        out += "\x1b[0m";
    }
    return out;
}

} // namespace pc
