// The terminal's picture in symbols: the 4:3 shape in cells, and what a
// person sees read back from the symbols: grey levels of an ordered dither
// kept as grey, a flat colour (also one made of fine stripes) shown flat.
#include <gtest/gtest.h>

#include "monitors/terminal/picture.h"
#include "symbol_picture.h"

namespace pc {
namespace {

using pixkit::test::CellSpread;
using pixkit::test::CompareBlocks;
using pixkit::test::ReadSymbols;

TEST(PictureCells, TakeTheLargest4By3RectangleForTheCellShapeCentred) {
    struct Case {
        int columns, rows;
        double cell_aspect;
        Placement expected;
    } cases[] = {
        {80, 24, 0.5, {8, 0, 64, 24}},     // cells twice as tall as wide
        {100, 30, 0.5, {10, 0, 80, 30}},
        {50, 16, 0.5, {3, 0, 43, 16}},
        {80, 24, 1.0, {24, 0, 32, 24}},    // square cells
        {40, 50, 0.5, {0, 17, 40, 15}},    // a narrow terminal: the width decides
        {200, 50, 9.0 / 19.0, {29, 0, 141, 50}}, // 9 x 19 pixel cells, as a terminal may answer
        {1, 1, 0.5, {0, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        const Placement p = PictureCells(c.columns, c.rows, c.cell_aspect);
        EXPECT_EQ(p.x, c.expected.x) << c.columns << "x" << c.rows;
        EXPECT_EQ(p.y, c.expected.y) << c.columns << "x" << c.rows;
        EXPECT_EQ(p.width, c.expected.width) << c.columns << "x" << c.rows;
        EXPECT_EQ(p.height, c.expected.height) << c.columns << "x" << c.rows;
    }
}

// A Hercules screen of one ordered-dither level (lit when the 4 x 4 Bayer
// threshold is below `level` sixteenths).
Frame Dither(int level) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Frame f{720, 348, false, {}};
    for (int y = 0; y < 348; ++y)
        for (int x = 0; x < 720; ++x) f.pixels.push_back(bayer[y % 4][x % 4] < level ? 0xffffff : 0);
    return f;
}

// What the symbols show of `frame` on an 80 x 24 terminal with cells of
// 8 x 16 pixels.
struct Shown {
    pixkit::test::SymbolPicture picture;
    Placement cells;
    std::string out;
};
Shown Show(const Frame &frame, TerminalColours colours) {
    TerminalPicture picture(TerminalPixels::Symbols, colours);
    picture.SetArea(80, 24, 8, 16);
    Shown shown;
    shown.out = picture.Paint(frame);
    shown.picture = ReadSymbols(shown.out, 80, 24);
    shown.cells = picture.Cells();
    return shown;
}

TEST(TerminalPicture, AnOrderedDitherKeepsItsGreyLevelInEveryColourMode) {
    struct Case {
        TerminalColours colours;
        // over squares of 2 x 1 cells, 0..255 (the measured error, with a
        // little room; before, when the frame was scaled by nearest
        // neighbour first, it was 41 mean, 116 worst)
        double mean_error, worst_error;
    } cases[] = {
        {TerminalColours::Truecolor, 10, 14},
        {TerminalColours::Indexed256, 12, 18},
        {TerminalColours::Sixteen, 40, 70}, // four greys: the nearest of them
    };
    for (const Case &c : cases)
        for (int level : {4, 8, 12}) {
            const Frame frame = Dither(level);
            const Shown shown = Show(frame, c.colours);
            ASSERT_EQ(shown.picture.unknown, 0) << shown.out;
            const Placement &p = shown.cells;
            const auto error = CompareBlocks(shown.picture, p.x, p.y, p.width, p.height, frame.pixels, 720, 348, 16, 8);
            EXPECT_LE(error.mean, c.mean_error) << "colours " << static_cast<int>(c.colours) << " level " << level;
            EXPECT_LE(error.worst, c.worst_error) << "colours " << static_cast<int>(c.colours) << " level " << level;
        }
}

TEST(TerminalPicture, AHalfLitDitherIsMidGreyNotBlackAndWhite) {
    for (TerminalColours colours : {TerminalColours::Truecolor, TerminalColours::Indexed256, TerminalColours::Sixteen}) {
        const Shown shown = Show(Dither(8), colours);
        const Placement &p = shown.cells;
        int dark = 0, bright = 0, dots = 0;
        for (int y = 8 * p.y; y < 8 * (p.y + p.height); ++y)
            for (int x = 8 * p.x; x < 8 * (p.x + p.width); ++x, ++dots) {
                dark += shown.picture.Dot(x, y) < 40;
                bright += shown.picture.Dot(x, y) > 215;
            }
        EXPECT_LT(dark + bright, dots / 20) << "colours " << static_cast<int>(colours) << ": " << dark << " dark, "
                                            << bright << " bright of " << dots;
    }
}

TEST(TerminalPicture, AFlatColourIsShownFlatAlsoWhenMadeOfFineStripes) {
    Frame solid{640, 480, false, std::vector<uint32_t>(640 * 480, 0x5a8cc8)};
    Frame stripes{640, 480, false, {}}; // columns of two colours, 1 pixel each: flat to the eye
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) stripes.pixels.push_back(x % 2 ? 0xc83c28 : 0x28a050);
    Frame checks{320, 200, false, {}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) checks.pixels.push_back((x + y) % 2 ? 0xffff55 : 0x0000aa);
    for (const Frame *frame : {&solid, &stripes, &checks})
        for (TerminalColours colours : {TerminalColours::Truecolor, TerminalColours::Indexed256}) {
            const Shown shown = Show(*frame, colours);
            const Placement &p = shown.cells;
            EXPECT_LT(CellSpread(shown.picture, p.x, p.y, p.width, p.height), 1.0)
                << frame->width << "x" << frame->height << " colours " << static_cast<int>(colours);
        }
}

} // namespace
} // namespace pc
