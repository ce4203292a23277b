// What a person reads and sees in an 80 x 24 terminal (a private tmux):
// multivue's information screen and the inspection's readout as real
// characters with the cross-hair shown, monovue's readout too, and
// monovue's ordered dither of a mid grey shown as grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "live_support.h"
#include "symbol_picture.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

bool Contains(const std::string &screen, const std::string &text) { return screen.find(text) != std::string::npos; }

// How many times `piece` occurs in `text`.
int Count(const std::string &text, const std::string &piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

class TerminalLegibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("tmux").empty()) GTEST_SKIP() << "needs tmux";
    }

    // Runs `program` with `arguments` in the scratch folder, on the
    // terminal monitor of an 80 x 24 tmux.
    void Start(const std::string &program, const std::string &arguments) {
        const std::string d = dir_.Path();
        std::ostringstream script;
        script << "#!/bin/sh\ncd " << d << "\n"
               << "env PIXKIT_MONITOR=terminal PIXKIT_DISPLAY=" << d << "/display PIXKIT_TONES=" << d << "/tones"
               << " COLORTERM=truecolor PIXKIT_SOUND=off ASAN_OPTIONS=detect_leaks=0 " << BinaryPath(program) << " "
               << arguments << " 2> " << d << "/stderr\n"
               << "echo $? > " << d << "/status\nexec sleep 600\n";
        tmux_.emplace(WriteScript(dir_, script.str()), 80, 24);
        ASSERT_TRUE(tmux_->started());
    }
    std::string Tones() { return ReadFile(dir_.Path("tones")); }
    std::string Status() { return Trim(ReadFile(dir_.Path("status"))); }

    // Waits until the pane shows `text` and stays the same for a moment.
    std::string AwaitScreen(const std::string &text) {
        return AwaitSteady([&] { return tmux_->Screen(); }, [&](const std::string &s) { return Contains(s, text); }, 20);
    }
    // Whether the pane comes to show none of `texts` (within 20 s); if
    // not, what it shows.
    ::testing::AssertionResult AwaitGone(const std::vector<std::string> &texts) {
        std::string screen;
        const auto gone = [&] {
            screen = tmux_->Screen();
            return std::none_of(texts.begin(), texts.end(), [&](const std::string &t) { return Contains(screen, t); });
        };
        if (WaitUntil(gone, 20)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << screen;
    }
    // Waits for the `count`th completion tone (a drawing is over).
    void AwaitDrawing(int count = 1) {
        ASSERT_TRUE(WaitUntil([&] { return CountLines(Tones(), "2000 200") >= count || !Status().empty(); }, 30))
            << ReadFile(dir_.Path("stderr"));
        Pause(300);
    }
    void End() {
        tmux_->Keys({"Escape"});
        ASSERT_TRUE(WaitUntil([&] { return !Status().empty(); }, 20)) << tmux_->Screen();
        EXPECT_EQ(Status(), "0") << ReadFile(dir_.Path("stderr"));
    }

    ScratchDir dir_;
    std::optional<TmuxSession> tmux_;
};

// 640 x 480 in 16 colours: fine diagonal stripes of two colours.
void WriteDetailGif(const std::string &path) {
    TestGif gif{.width = 640, .height = 480, .bits = 4, .background = 0, .palette = {}};
    for (int i = 0; i < 16; ++i)
        gif.palette.push_back({static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 16),
                               static_cast<unsigned char>(i * 8)});
    TestImage image{.left = 0, .top = 0, .width = 640, .height = 480};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) image.pixels.push_back(static_cast<unsigned char>((x + y) / 2 % 2 ? 3 : 12));
    gif.images.push_back(image);
    WriteTestGif(path, gif);
}

TEST_F(TerminalLegibleTest, MultivuesInformationScreenAndInspectionAreReadableIn80By24) {
    WriteDetailGif(dir_.Path("picture.gif"));
    Start("multivue/multivue", "-q picture.gif");
    AwaitDrawing();

    tmux_->Keys({"s"});
    const std::string info = AwaitScreen("Press anything to continue:");
    const auto lines = ScreenLines(info);
    // Each line of the information screen on a terminal row of its own.
    const std::vector<std::string> expected{"Multivue", "GIF File - picture.gif.",
                                            "Gif Screen Size = [640, 480]. Contains 1 image(s).",
                                            "Has Screen Color map of 4 bits. BackGround = [0, 255, 0].",
                                            "No Image color map.", "Press anything to continue:"};
    ASSERT_GE(lines.size(), expected.size()) << info;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i].find(expected[i]), 8u) << "row " << i << ":\n" << info;

    tmux_->Keys({"x"}); // back to the picture: the text is gone with the redraw
    AwaitDrawing(2);
    ASSERT_TRUE(AwaitGone({"Multivue"}));

    tmux_->Keys({"c"}); // the inspection
    std::string inspect = AwaitScreen("X = 319, Y = 239");
    EXPECT_TRUE(Contains(inspect, "Color =   3 [ 48, 207,  24], X = 319, Y = 239")) << inspect;
    // The cross-hair: a row of lines across the picture and a column down it.
    EXPECT_GE(Count(inspect, "\u2500"), 60) << inspect;
    EXPECT_GE(Count(inspect, "\u2502"), 20) << inspect;
    EXPECT_EQ(Count(inspect, "\u253c"), 1) << inspect;
    tmux_->Keys({"6"}); // ten pixels right
    inspect = AwaitScreen("X = 329, Y = 239");
    EXPECT_EQ(Count(inspect, "\u253c"), 1) << inspect;
    tmux_->Keys({"Enter"}); // the inspection ends: the picture drawn again, alone
    ASSERT_TRUE(AwaitGone({"\u253c", "Color ="}));
    AwaitDrawing(3); // a key pressed while the picture is drawn is lost
    End();
}

TEST_F(TerminalLegibleTest, MonovuesInspectionReadoutAndCrossHairAreShown) {
    WriteDetailGif(dir_.Path("picture.gif"));
    Start("monovue/monovue", "-q -m 2 picture.gif");
    AwaitDrawing();
    tmux_->Keys({"c"});
    const std::string inspect = AwaitScreen("Color =");
    EXPECT_TRUE(Contains(inspect, "X = 320, Y = 173.")) << inspect; // the picture is centred: 40 pixels in
    EXPECT_GE(Count(inspect, "\u2500"), 60) << inspect;
    EXPECT_GE(Count(inspect, "\u2502"), 20) << inspect;
    tmux_->Keys({"Escape"}); // ends the inspection; a second Escape ends monovue
    ASSERT_TRUE(AwaitGone({"Color =", "\u2500"}));
    End();
}

TEST_F(TerminalLegibleTest, MonovuesDitherOfAMidGreyIsGreyNotBlackAndWhite) {
    // One mid grey: monovue's ordered dither lights about half the pixels.
    TestGif gif{.width = 720, .height = 348, .bits = 1, .palette = {{128, 128, 128}, {128, 128, 128}}};
    gif.images.push_back(TestImage{.left = 0, .top = 0, .width = 720, .height = 348,
                                   .pixels = std::vector<unsigned char>(720 * 348, 0)});
    WriteTestGif(dir_.Path("grey.gif"), gif);
    Start("monovue/monovue", "-q -m 2 -d 2 grey.gif");
    AwaitDrawing();
    const std::string screen = AwaitSteady([&] { return tmux_->Screen(true); },
                                           [](const std::string &s) { return Contains(s, "\x1b["); }, 20);
    const SymbolPicture shown = ReadSymbols(screen, 80, 24);
    // The picture's cells (64 x 24 from column 8), cell by cell.
    int grey = 0, cells = 0;
    double sum = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 8; x < 72; ++x, ++cells) {
            const double mean = CellMean(shown, x, y);
            sum += mean;
            grey += mean > 60 && mean < 195;
        }
    EXPECT_NEAR(sum / cells, 127.5, 20) << screen;
    EXPECT_GE(grey, cells * 95 / 100) << screen;
    End();
}

} // namespace
} // namespace pixkit::test
