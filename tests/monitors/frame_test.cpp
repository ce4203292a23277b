// What the monitors show: the display as a picture (palette, Hercules
// memory, phosphor, text screen), where it goes (every mode in a 4:3
// screen) and how it is scaled (crisp whole factors, then smoothed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display.h"
#include "monitors/frame.h"
#include "monitors/terminal/text.h"

namespace pc {
namespace {

std::unique_ptr<DisplayMemory> FreshDisplay() {
    auto display = std::make_unique<DisplayMemory>();
    InitialiseDisplay(display.get());
    return display;
}

void SetMode(DisplayMemory &display, Memory memory, int driver, int width, int height, int colors) {
    display.state.graphics = 1;
    display.state.memory = memory;
    display.state.driver = driver;
    display.state.width = width;
    display.state.height = height;
    display.state.colors = colors;
}

struct PlaceCase {
    int width, height;
    bool text;
    int area_width, area_height;
    double pixel_aspect;
    Placement expected;
};

TEST(PlacePicture, EveryModeFillsTheLargest43ScreenCentred) {
    const PlaceCase cases[] = {
        // the window's own size, 1440 x 1080: every mode fills it
        {640, 480, false, 1440, 1080, 1.0, {0, 0, 1440, 1080, 2, 2}},
        {1024, 768, false, 1440, 1080, 1.0, {0, 0, 1440, 1080, 1, 1}},
        {640, 400, true, 1440, 1080, 1.0, {0, 0, 1440, 1080, 2, 2}},
        {640, 400, false, 1440, 1080, 1.0, {0, 0, 1440, 1080, 2, 2}},
        {720, 348, false, 1440, 1080, 1.0, {0, 0, 1440, 1080, 2, 3}},
        {640, 350, false, 1440, 1080, 1.0, {0, 0, 1440, 1080, 2, 3}},
        {320, 200, false, 1440, 1080, 1.0, {0, 0, 1440, 1080, 4, 5}},
        // wider or taller areas: black bars left and right, or above and below
        {640, 480, false, 1728, 1080, 1.0, {144, 0, 1440, 1080, 2, 2}},
        {720, 348, false, 1728, 972, 1.0, {216, 0, 1296, 972, 1, 2}},
        {640, 350, false, 1920, 1200, 1.0, {160, 0, 1600, 1200, 2, 3}},
        {320, 200, false, 1000, 800, 1.0, {0, 25, 1000, 750, 3, 3}},
        {640, 480, false, 700, 500, 1.0, {16, 0, 667, 500, 1, 1}},
        // smaller than the mode: scaled down, factors of 1
        {640, 480, false, 300, 200, 1.0, {16, 0, 267, 200, 1, 1}},
        {640, 350, false, 1000, 800, 1.0, {0, 25, 1000, 750, 1, 2}},
        // symbol cells: 80 x 24 cells of 8 x 8 canvas pixels that are twice
        // as tall as wide on the screen; 4:3 is then 2.67 canvas pixels
        // across per pixel down
        {640, 480, false, 640, 192, 0.5, {64, 0, 512, 192, 1, 1}},
        {720, 348, false, 640, 384, 0.5, {0, 72, 640, 240, 1, 1}},
    };
    for (const PlaceCase &c : cases) {
        Placement p = PlacePicture(c.width, c.height, c.text, c.area_width, c.area_height, c.pixel_aspect);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                                 std::to_string(c.area_width) + "x" + std::to_string(c.area_height);
        EXPECT_EQ(p.x, c.expected.x) << what;
        EXPECT_EQ(p.y, c.expected.y) << what;
        EXPECT_EQ(p.width, c.expected.width) << what;
        EXPECT_EQ(p.height, c.expected.height) << what;
        EXPECT_EQ(p.factor_x, c.expected.factor_x) << what;
        EXPECT_EQ(p.factor_y, c.expected.factor_y) << what;
        EXPECT_NEAR(p.width * c.pixel_aspect / p.height, 4.0 / 3.0, 4.0 / 3.0 / 100) << what;
    }
    // Nothing to place.
    EXPECT_EQ(PlacePicture(0, 480, false, 640, 480).width, 0);
    EXPECT_EQ(PlacePicture(640, 480, false, 0, 480).width, 0);
}

TEST(ScaleNearest, RepeatsEachPixelAndBlackensTheRest) {
    Frame frame{2, 2, false, {1, 2, 3, 4}};
    Placement place{1, 0, 4, 2, 2, 1};
    std::vector<uint32_t> canvas;
    ScaleNearest(frame, place, 6, 3, &canvas);
    const std::vector<uint32_t> expected = {
        0, 1, 1, 2, 2, 0, //
        0, 3, 3, 4, 4, 0, //
        0, 0, 0, 0, 0, 0, //
    };
    EXPECT_EQ(canvas, expected);
}

TEST(SharpScaler, WholeFactorsThatGiveTheSizeMakeTheCrispCopy) {
    Frame frame{2, 2, false, {1, 2, 3, 4}};
    Placement place{1, 0, 4, 2, 2, 1};
    std::vector<uint32_t> canvas, crisp;
    SharpScaler().Scale(frame, place, 6, 3, &canvas);
    ScaleNearest(frame, place, 6, 3, &crisp);
    EXPECT_EQ(canvas, crisp);
}

// Two colours side by side, scaled to a width that no whole factor gives:
// blocks of one colour with one or two blended pixels between them (less
// than two of the crisp pixels; a plain bilinear scaling would blend
// across a whole source pixel's width), exact colours elsewhere, black
// around.
TEST(SharpScaler, SharpBlocksWithOneBlendedPixelAtTheirEdges) {
    constexpr uint32_t kLeft = 0x123456, kRight = 0xFF8040;
    struct Case {
        int frame_width, frame_height; // the left half kLeft, the right kRight
        Placement place;
        int canvas_width, canvas_height;
    };
    const Case cases[] = {
        {2, 1, {1, 1, 9, 3, 4, 3}, 11, 5},      // 8 x 3 smoothed to 9 x 3
        {4, 2, {0, 2, 14, 7, 3, 3}, 14, 11},    // 12 x 6 to 14 x 7
        {2, 2, {2, 0, 7, 5, 3, 2}, 11, 5},      // 6 x 4 to 7 x 5
        {640, 4, {0, 0, 1440, 12, 2, 3}, 1440, 12}, // a mode to the window's width
    };
    for (const Case &c : cases) {
        Frame frame{c.frame_width, c.frame_height, false, {}};
        for (int y = 0; y < c.frame_height; ++y)
            for (int x = 0; x < c.frame_width; ++x) frame.pixels.push_back(x < c.frame_width / 2 ? kLeft : kRight);
        std::vector<uint32_t> canvas;
        SharpScaler().Scale(frame, c.place, c.canvas_width, c.canvas_height, &canvas);
        ASSERT_EQ(canvas.size(), static_cast<std::size_t>(c.canvas_width * c.canvas_height));
        const std::string what = std::to_string(c.frame_width) + " wide to " + std::to_string(c.place.width);
        for (int y = 0; y < c.canvas_height; ++y) {
            int blended = 0;
            for (int x = 0; x < c.canvas_width; ++x) {
                const uint32_t pixel = canvas[static_cast<std::size_t>(y * c.canvas_width + x)];
                const bool inside = x >= c.place.x && x < c.place.x + c.place.width && y >= c.place.y &&
                                    y < c.place.y + c.place.height;
                if (!inside) {
                    EXPECT_EQ(pixel, 0u) << what << " at " << x << ", " << y;
                    continue;
                }
                const int from_left = x - c.place.x, from_middle = 2 * from_left + 1 - c.place.width;
                if (from_middle < -2) {
                    EXPECT_EQ(pixel, kLeft) << what << " at " << x << ", " << y;
                } else if (from_middle > 2) {
                    EXPECT_EQ(pixel, kRight) << what << " at " << x << ", " << y;
                } else if (pixel != kLeft && pixel != kRight) {
                    ++blended;
                }
            }
            const bool in_place = y >= c.place.y && y < c.place.y + c.place.height;
            EXPECT_GE(blended, in_place ? 1 : 0) << what << " row " << y;
            EXPECT_LE(blended, in_place ? 2 : 0) << what << " row " << y;
        }
    }
}

TEST(SharpScaler, ShrinksAPictureLargerThanThePlace) {
    Frame frame{640, 480, false, std::vector<uint32_t>(640 * 480, 0xABCDEF)};
    const Placement place = PlacePicture(640, 480, false, 300, 200);
    std::vector<uint32_t> canvas;
    SharpScaler().Scale(frame, place, 300, 200, &canvas);
    ASSERT_EQ(canvas.size(), 300u * 200u);
    EXPECT_EQ(canvas[100 * 300 + 150], 0xABCDEFu);
    EXPECT_EQ(canvas[100 * 300 + 5], 0u);
}

TEST(RenderGraphics, LinearModesShowThePaletteInEightBits) {
    auto display = FreshDisplay();
    SetMode(*display, Memory::Linear, 9, 4, 2, 256);
    const uint8_t pixels[] = {0, 1, 2, 255, 3, 3, 3, 3};
    std::copy(std::begin(pixels), std::end(pixels), display->linear);
    const uint8_t entries[4][3] = {{0, 0, 0}, {63, 0, 0}, {0, 32, 1}, {16, 16, 16}};
    for (int i = 0; i < 4; ++i) std::copy(entries[i], entries[i] + 3, display->state.palette[i]);
    display->state.palette[255][0] = 63, display->state.palette[255][1] = 63, display->state.palette[255][2] = 63;
    Frame frame;
    ASSERT_TRUE(RenderGraphics(*display, false, Phosphor::White, &frame));
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.height, 2);
    const std::vector<uint32_t> expected = {0x000000, 0xFF0000, 0x008204, 0xFFFFFF,
                                            0x414141, 0x414141, 0x414141, 0x414141};
    EXPECT_EQ(frame.pixels, expected);
    // A 16-colour mode uses only the low bits of a stray byte.
    SetMode(*display, Memory::Linear, 9, 4, 2, 16);
    display->linear[0] = 0x11;
    ASSERT_TRUE(RenderGraphics(*display, false, Phosphor::White, &frame));
    EXPECT_EQ(frame.pixels[0], 0xFF0000u);
    // No consistent mode: nothing.
    display->state.colors = 3;
    EXPECT_FALSE(RenderGraphics(*display, false, Phosphor::White, &frame));
}

TEST(RenderGraphics, HerculesIsLitInThePhosphorColour) {
    auto display = FreshDisplay();
    SetMode(*display, Memory::Hercules, 7, 720, 348, 2);
    display->hercules[HerculesRowOffset(0)] = 0x80;          // (0, 0)
    display->hercules[HerculesRowOffset(5) + 89] = 0x01;     // (719, 5)
    EXPECT_TRUE(IsMonochrome(display->state, 9));
    for (auto [phosphor, lit] : {std::pair{Phosphor::White, 0xFFFFFFu}, std::pair{Phosphor::Green, 0x33FF33u},
                                 std::pair{Phosphor::Amber, 0xFFB000u}}) {
        Frame frame;
        ASSERT_TRUE(RenderGraphics(*display, true, phosphor, &frame));
        ASSERT_EQ(frame.width, 720);
        ASSERT_EQ(frame.height, 348);
        EXPECT_EQ(frame.pixels[0], lit);
        EXPECT_EQ(frame.pixels[1], 0u);
        EXPECT_EQ(frame.pixels[5 * 720 + 719], lit);
        EXPECT_EQ(frame.pixels[4 * 720 + 719], 0u);
    }
}

TEST(RenderGraphics, MonochromeLinearModesShowBrightnessInThePhosphor) {
    auto display = FreshDisplay();
    SetMode(*display, Memory::Linear, 5, 2, 1, 2); // EGA monochrome
    display->linear[1] = 1;
    display->state.palette[1][0] = display->state.palette[1][1] = display->state.palette[1][2] = 63;
    EXPECT_TRUE(IsMonochrome(display->state, 9));
    Frame frame;
    ASSERT_TRUE(RenderGraphics(*display, true, Phosphor::Amber, &frame));
    EXPECT_EQ(frame.pixels[0], 0u);
    EXPECT_EQ(frame.pixels[1], 0xFFB000u);
    // A colour mode is not monochrome; before any mode the adapter decides.
    SetMode(*display, Memory::Linear, 9, 2, 1, 16);
    EXPECT_FALSE(IsMonochrome(display->state, 7));
    display->state.memory = Memory::None;
    EXPECT_TRUE(IsMonochrome(display->state, 7));
    EXPECT_FALSE(IsMonochrome(display->state, 9));
}

TEST(RenderText, CellsInTheKernelsFontWithAttributes) {
    auto display = FreshDisplay();
    display->text[0][0] = {'H', 0x07};
    display->text[0][1] = {' ', 0x70}; // reverse: a light grey cell
    display->text[1][0] = {'H', 0x8F}; // blinking bright white
    Frame frame;
    RenderText(*display, false, Phosphor::White, false, &frame);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 400);
    EXPECT_TRUE(frame.text);
    auto at = [&](int x, int y) { return frame.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]; };
    // 'H' has its left stroke in column 1 of the cell, rows 0 to 6 (doubled).
    EXPECT_EQ(at(1, 0), 0xAAAAAAu);
    EXPECT_EQ(at(1, 13), 0xAAAAAAu);
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(8 + 4, 8), 0xAAAAAAu);
    EXPECT_EQ(at(1, 16), 0xFFFFFFu);
    EXPECT_TRUE(TextBlinks(*display));
    RenderText(*display, false, Phosphor::White, true, &frame); // the blink's dark half
    EXPECT_EQ(at(1, 16), 0u);
    EXPECT_EQ(at(1, 0), 0xAAAAAAu);
    // Monochrome: normal text is the phosphor dimmed, bright is full.
    RenderText(*display, true, Phosphor::Green, false, &frame);
    EXPECT_EQ(at(1, 16), 0x33FF33u);
    EXPECT_EQ(at(1, 0), 0x22AA22u);
}

TEST(TerminalText, AttributesBecomeTheTerminalsAndCharactersUtf8) {
    EXPECT_EQ(AttributeParameters(0x07, false), "0");      // the terminal's own colours
    EXPECT_EQ(AttributeParameters(0x70, false), "0;7");    // reverse
    EXPECT_EQ(AttributeParameters(0x0F, false), "0;1");    // bright
    EXPECT_EQ(AttributeParameters(0x87, false), "0;5");    // blink
    EXPECT_EQ(AttributeParameters(0x1E, false), "0;93;44"); // yellow on blue
    EXPECT_EQ(AttributeParameters(0x70, true), "0;7");
    EXPECT_EQ(AttributeParameters(0x00, true), "0;8");     // hidden
    EXPECT_EQ(AttributeParameters(0x01, true), "0;4");     // underline

    auto display = FreshDisplay();
    display->text[0][0] = {'O', 0x07};
    display->text[0][1] = {'K', 0x70};
    display->text[0][2] = {0xB0, 0x70}; // light shade
    std::string out = TextScreenSequence(*display, false, 3, 1);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0mO\x1b[0;7mK\xe2\x96\x91\x1b[0m");
    // Clipped to the terminal; never more than 25 rows or 80 columns.
    out = TextScreenSequence(*display, false, 200, 100);
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[26;1H"), std::string::npos);
}

} // namespace
} // namespace pc

namespace pc {
namespace {

TEST(RefreshPacer, DrawsChangesAtOnceWhenSettledAndPacedWhileTheyGoOn) {
    auto display = FreshDisplay();
    SetMode(*display, Memory::Linear, 9, 64, 8, 256);
    RefreshPacer pacer(std::chrono::hours(1)); // a drawing that goes on is never shown early
    EXPECT_TRUE(pacer.Due(*display, false)); // nothing shown yet
    pacer.Drawn();
    EXPECT_FALSE(pacer.Due(*display, false)); // nothing new
    EXPECT_TRUE(pacer.Due(*display, true));   // forced (resize, blink, colour)
    pacer.Drawn();

    display->linear[3] = 7; // the program draws ...
    EXPECT_FALSE(pacer.Due(*display, false));
    display->linear[4] = 7; // ... and draws on: still not shown
    EXPECT_FALSE(pacer.Due(*display, false));
    EXPECT_TRUE(pacer.Due(*display, false)); // it stopped: shown at once
    pacer.Drawn();
    EXPECT_FALSE(pacer.Due(*display, false));

    // The palette, the mode and the text screen count too.
    display->state.palette[7][0] = 63;
    EXPECT_FALSE(pacer.Due(*display, false));
    EXPECT_TRUE(pacer.Due(*display, false));
    pacer.Drawn();
    display->state.graphics = 0;
    display->text[0][0] = {'A', 0x07};
    pacer.Due(*display, false);
    EXPECT_TRUE(pacer.Due(*display, false));
    pacer.Drawn();

    // With no interval a drawing in progress is shown at every refresh.
    RefreshPacer eager(std::chrono::seconds(0));
    SetMode(*display, Memory::Linear, 9, 64, 8, 256);
    eager.Due(*display, false);
    eager.Drawn();
    display->linear[5] = 1;
    EXPECT_TRUE(eager.Due(*display, false));
}

} // namespace
} // namespace pc
