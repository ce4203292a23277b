// The terminal monitor as a person uses it, in a private tmux: monovue's
// picture drawn with symbols (tmux has no pixel graphics, which the
// terminal query finds out), zoom and pan keys change it as they should,
// the information screen is real text, and the terminal is given back as
// it was after Escape, SIGTERM and Ctrl+Z (and taken again by fg).
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

// A symbol of the picture (blocks, halves, quadrants).
bool HasPicture(const std::string &screen) {
    for (const char *symbol : {"\u2580", "\u2584", "\u2588", "\u258c", "\u2590", "\u2596", "\u2597", "\u2598",
                               "\u259d", "\u259a", "\u259e"})
        if (screen.find(symbol) != std::string::npos) return true;
    return false;
}

class TerminalMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("tmux").empty()) GTEST_SKIP() << "needs tmux";
        // 1440 x 348, two bits a pixel: stripes of different widths in the
        // left and the right half, so a pan shows a different picture.
        gif_ = dir_.Path("stripes.gif");
        WriteTestGif(gif_, TwoColourGif(1440, 348, [](int32_t x, int32_t y) {
                         return (x < 720 ? (x / 40 + y / 40) % 2 : (y / 90) % 2) == 1;
                     }));
    }

    // Starts monovue on the terminal monitor in tmux; the script around it
    // keeps the terminal's settings before and after and the exit status.
    // With `job_control` the script runs it as a job of its own, as an
    // interactive shell does, and after a stop records the terminal's
    // settings in "stopped" and brings it back with fg.
    void Start(bool job_control = false) {
        const std::string d = dir_.Path();
        std::ostringstream script;
        script << "#!/bin/sh\n"
               << "stty -a > " << d << "/before\n"
               << (job_control ? "set -m\n" : "")
               << "sh -c 'echo $$ > " << d << "/pid; exec env PIXKIT_MONITOR=terminal PIXKIT_TERMINAL=auto"
               << " PIXKIT_DISPLAY=" << d << "/display PIXKIT_TONES=" << d << "/tones"
               << " COLORTERM=truecolor SDL_AUDIODRIVER=dummy PIXKIT_SOUND=off ASAN_OPTIONS=detect_leaks=0 "
               << MonovuePath() << " -q " << gif_ << " 2> " << d << "/stderr'\n";
        if (job_control)
            script << "echo $? > " << d << "/stop-status\n"
                   << "stty -a > " << d << "/stopped\n"
                   << "fg > /dev/null\n";
        script << "echo $? > " << d << "/status\n"
               << "stty -a > " << d << "/after\n"
               << "exec sleep 600\n";
        tmux_.emplace(WriteScript(dir_, script.str()), 100, 30);
        ASSERT_TRUE(tmux_->started());
        pid_ = AwaitPid(d + "/pid");
        ASSERT_GT(pid_, 0);
    }

    std::string Tones() { return ReadFile(dir_.Path("tones")); }
    std::string Status() { return Trim(ReadFile(dir_.Path("status"))); }

    // Waits for the `count`th completion tone (a drawing is over), then for
    // the pane to show a picture that has stopped changing.
    std::string AwaitDrawing(int count) {
        EXPECT_TRUE(WaitUntil([&] { return CountLines(Tones(), "2000 200") >= count || !Status().empty(); }, 30))
            << "tones: " << Tones() << " stderr: " << ReadFile(dir_.Path("stderr"));
        return AwaitSteady([&] { return tmux_->Screen(true); }, HasPicture, 10);
    }

    ScratchDir dir_;
    std::string gif_;
    std::optional<TmuxSession> tmux_;
    pid_t pid_ = 0;
};

TEST_F(TerminalMonitorTest, KeysPanAndZoomTheInformationScreenIsTextAndEscapeGivesTheTerminalBack) {
    Start();
    const std::string first = AwaitDrawing(1);
    ASSERT_TRUE(HasPicture(first)) << first;

    tmux_->Keys({"Right"}); // pan to the right half: other stripes
    const std::string panned = AwaitDrawing(2);
    EXPECT_NE(panned, first);
    tmux_->Keys({"Left"}); // and back
    EXPECT_EQ(AwaitDrawing(3), first);

    tmux_->Keys({"u"}); // zoom in: larger stripes
    const std::string zoomed = AwaitDrawing(4);
    EXPECT_NE(zoomed, first);
    tmux_->Keys({"d"}); // zoom out: the first view again
    EXPECT_EQ(AwaitDrawing(5), first);

    tmux_->Keys({"s"}); // the information screen, in text mode
    std::string info;
    ASSERT_TRUE(WaitUntil(
        [&] {
            info = tmux_->Screen();
            return info.find("Press anything to continue:") != std::string::npos;
        },
        20))
        << info;
    EXPECT_NE(info.find("Monovue"), std::string::npos) << info;
    EXPECT_NE(info.find("GIF File - " + gif_), std::string::npos) << info;
    EXPECT_NE(info.find("Gif Screen Size = [1440, 348]. Contains 1 image(s)."), std::string::npos) << info;
    EXPECT_FALSE(HasPicture(info));
    tmux_->Keys({"x"}); // any key: back to the picture
    EXPECT_EQ(AwaitDrawing(6), first);

    tmux_->Keys({"Escape"}); // a lone Escape, told apart from a sequence
    ASSERT_TRUE(WaitUntil([&] { return !Status().empty(); }, 20)) << ReadFile(dir_.Path("stderr"));
    EXPECT_EQ(Status(), "0") << ReadFile(dir_.Path("stderr"));
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(dir_.Path("after")).empty(); }, 10));
    EXPECT_EQ(ReadFile(dir_.Path("after")), ReadFile(dir_.Path("before")));
    EXPECT_FALSE(HasPicture(tmux_->Screen())); // the normal screen is back
}

TEST_F(TerminalMonitorTest, SigtermGivesTheTerminalBackAndEndsAsTheSignalWould) {
    Start();
    ASSERT_TRUE(HasPicture(AwaitDrawing(1)));
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(dir_.Path("after")).empty(); }, 20));
    EXPECT_EQ(Status(), "143"); // 128 + SIGTERM
    EXPECT_EQ(ReadFile(dir_.Path("after")), ReadFile(dir_.Path("before")));
    EXPECT_FALSE(HasPicture(tmux_->Screen()));
}

// The widest line of a screen, in characters.
std::size_t Widest(const std::string &screen) {
    std::size_t widest = 0, width = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const auto c = static_cast<unsigned char>(screen[i]);
        if (c == '\n') width = 0;
        else if ((c & 0xC0) != 0x80 && ++width > widest) widest = width; // a character's first byte
    }
    return widest;
}

TEST_F(TerminalMonitorTest, ResizingTheTerminalScalesThePictureAgain) {
    Start();
    const std::string first = AwaitDrawing(1);
    ASSERT_TRUE(HasPicture(first));
    EXPECT_GT(Widest(tmux_->Screen()), 60u);
    tmux_->Resize(50, 16);
    std::string small;
    ASSERT_TRUE(WaitUntil(
        [&] {
            small = tmux_->Screen();
            return HasPicture(small) && Widest(small) <= 50 && small != first;
        },
        20))
        << small;
    // The whole picture is there, smaller: it fills the width (4:3 in
    // cells twice as tall as wide needs 16 rows for 42 columns).
    EXPECT_GE(Widest(small), 40u) << small;
    tmux_->Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(dir_.Path("after")).empty(); }, 20));
    EXPECT_EQ(Status(), "0");
}

TEST_F(TerminalMonitorTest, CtrlZGivesTheTerminalBackAndFgTakesItAgainAndRedraws) {
    Start(/*job_control=*/true);
    const std::string first = AwaitDrawing(1);
    ASSERT_TRUE(HasPicture(first));
    tmux_->Keys({"C-z"});
    // Stopped (the shell sees 128 + SIGTSTP) with the terminal as it was.
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(dir_.Path("stopped")).empty(); }, 20)) << tmux_->Screen();
    EXPECT_EQ(Trim(ReadFile(dir_.Path("stop-status"))), "148");
    EXPECT_EQ(ReadFile(dir_.Path("stopped")), ReadFile(dir_.Path("before")));
    // fg continues it: the picture again, and the keys work.
    ASSERT_TRUE(WaitUntil([&] { return tmux_->Screen(true) == first; }, 20)) << tmux_->Screen();
    tmux_->Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(dir_.Path("after")).empty(); }, 20));
    EXPECT_EQ(Status(), "0");
    EXPECT_EQ(ReadFile(dir_.Path("after")), ReadFile(dir_.Path("before")));
}

} // namespace
} // namespace pixkit::test
