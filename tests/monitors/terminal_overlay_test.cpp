// Text and lines the kernel drew, as terminal characters over the symbols:
// multivue's information lines and the inspection's readout and cross-hair
// readable in an 80 x 24 terminal, in their colours, and gone once drawn
// over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "graphics/kernel.h"
#include "monitors/terminal/overlay.h"
#include "symbol_picture.h"

namespace pc {
namespace {

class TerminalOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseDisplay(display_.get());
        int driver = 9, mode = 2; // VGA 640 x 480, 16 colours
        kernel_.Init(&driver, &mode, "");
        ASSERT_EQ(kernel_.TakeResult(), 0);
        // A picture of fine detail under everything.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) kernel_.PutPixel(x, y, (x + y) % 2 ? 2 : 6);
    }
    // A line as multivue draws its text: a bar in colour 1, the text in 15.
    void TextLine(int y, const char *text) {
        kernel_.SetFillStyle(1, 1);
        kernel_.Bar(0, y, static_cast<int>(std::strlen(text)) * 8 + 2, y + 10);
        kernel_.SetColor(15);
        kernel_.OutText(1, y + 1, text);
    }
    // The terminal's lines after the picture's cells got the overlay.
    std::vector<std::string> Shown(TerminalColours colours = TerminalColours::Truecolor) {
        out_ = Overlay(colours);
        return pixkit::test::ReadSymbols(out_, 80, 24).lines;
    }
    // The overlay on a terminal of `columns` x 24 (the picture 64 x 24
    // cells from column 9).
    std::string Overlay(TerminalColours colours, int columns = 80) {
        Frame frame;
        RenderGraphics(*display_, false, Phosphor::White, &frame);
        return OverlaySequence(*display_, frame, Placement{8, 0, 64, 24}, colours, columns, 24);
    }

    std::unique_ptr<DisplayMemory> display_ = std::make_unique<DisplayMemory>();
    Kernel kernel_{*display_, AdapterChoice{}};
    std::string out_;
};

TEST_F(TerminalOverlayTest, TheInformationLinesAreTextOneBelowTheOtherWhereTheyStand) {
    const char *lines[] = {"Multivue", "GIF File - picture.gif.", "Gif Screen Size = [640, 480]. Contains 1 image(s).",
                           "Has Screen Color map of 8 bits. BackGround = [0, 0, 0].", "No Image color map.",
                           "Press anything to continue:"};
    const int rows[] = {1, 10, 20, 30, 40, 60};
    for (int i = 0; i < 6; ++i) TextLine(rows[i], lines[i]);
    const auto shown = Shown();
    // 20 screen rows a terminal row: lines 10 pixels apart would share
    // rows, so each goes below the one before (the last, at row 3 by its
    // place, below them all).
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shown[i].find(lines[i]), 8u) << i << ": " << shown[i];
    // In their colours: white on the bar's blue.
    EXPECT_NE(out_.find("38;2;255;255;255;48;2;0;0;170m"), std::string::npos) << out_;
}

TEST_F(TerminalOverlayTest, TextKeepsItsColoursInEveryColourMode) {
    TextLine(100, "Press anything to continue:");
    struct Case {
        TerminalColours colours;
        const char *sgr;
    } cases[] = {{TerminalColours::Truecolor, "38;2;255;255;255;48;2;0;0;170m"},
                 {TerminalColours::Indexed256, "38;5;231;48;5;19m"},
                 {TerminalColours::Sixteen, "97;44m"}};
    for (const Case &c : cases) {
        const auto shown = Shown(c.colours);
        EXPECT_EQ(shown[5].find("Press anything to continue:"), 8u) << shown[5];
        EXPECT_NE(out_.find(c.sgr), std::string::npos) << static_cast<int>(c.colours) << ": " << out_;
    }
}

TEST_F(TerminalOverlayTest, ALongTextMovesLeftToStayOnTheTerminal) {
    const std::string name = "GIF File - /home/someone/pictures/holidays/2024/summer/the-long-name-000.gif.";
    TextLine(200, name.c_str());
    const auto shown = Shown();
    EXPECT_EQ(shown[10].find(name), 80 - name.size()) << shown[10];
}

TEST_F(TerminalOverlayTest, TheCrossHairAndReadoutStayVisibleAndGoWhenDrawnOver) {
    TextLine(0, "Color =   2 [  0, 170,   0], X = 320, Y = 240");
    kernel_.SetWriteMode(1);
    kernel_.SetColor(15);
    kernel_.Line(0, 240, 639, 240);
    kernel_.Line(320, 0, 320, 479);
    auto shown = Shown();
    EXPECT_EQ(shown[0].find("Color =   2 [  0, 170,   0], X = 320, Y = 240"), 8u) << shown[0];
    EXPECT_EQ(shown[12], std::string(8, ' ') + "────────────────────────────────┼───────────────────────────────" +
                             std::string(8, ' '));
    for (int row = 1; row < 24; ++row)
        if (row != 12) {
            EXPECT_EQ(shown[row], std::string(40, ' ') + "│" + std::string(39, ' ')) << row;
        }

    kernel_.Line(0, 240, 639, 240); // the cross-hair taken away again
    kernel_.Line(320, 0, 320, 479);
    shown = Shown();
    EXPECT_EQ(shown[12].find("─"), std::string::npos);
    EXPECT_EQ(shown[5].find("│"), std::string::npos);
    kernel_.SetFillStyle(1, 4); // the picture drawn again over the readout
    kernel_.Bar(0, 0, 639, 479);
    EXPECT_EQ(Overlay(TerminalColours::Truecolor), "");
}

// The display is a file other programs write: a text mark whose length
// says more than its text holds shows the text it holds, nothing past it.
TEST_F(TerminalOverlayTest, ADamagedTextLengthShowsNoMoreThanTheMarksText) {
    TextLine(100, "Press anything to continue:");
    ScreenMark *text = nullptr;
    for (ScreenMark &mark : display_->marks.marks)
        if (mark.kind == MarkKind::Text) text = &mark;
    ASSERT_NE(text, nullptr);
    text->length = kMarkText;
    // A terminal wide enough for all the length says.
    const std::string whole = Overlay(TerminalColours::Truecolor, 300);
    ASSERT_NE(whole.find("Press anything to continue:"), std::string::npos) << whole;
    text->length = 255;
    EXPECT_EQ(Overlay(TerminalColours::Truecolor, 300), whole);
}

} // namespace
} // namespace pc
