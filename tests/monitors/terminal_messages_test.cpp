// Messages written while the terminal monitor holds the terminal, in a
// private tmux with standard error on the terminal itself (as a user runs
// the programs): kept while the picture shows, shown once the terminal is
// given back on every way out (the end, an error exit, a signal, Ctrl+Z),
// and the shell's next line starts in the first column, not after the last
// progress line.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

bool HasLine(const std::string &screen, const std::string &wanted) {
    for (const std::string &line : ScreenLines(screen))
        if (line == wanted) return true;
    return false;
}

class TerminalMessagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("tmux").empty()) GTEST_SKIP() << "needs tmux";
    }

    // Runs `command` (a program and its arguments) on the terminal monitor
    // in tmux, standard error on the pane, as a job of its own as an
    // interactive shell runs it; the shell prints "status N" when it ends,
    // and after a stop "stopped N" and brings it back with fg.
    void Start(const std::string &command) {
        const std::string d = dir_.Path();
        std::ostringstream script;
        script << "#!/bin/sh\n"
               << "set -m\n"
               << "trap : INT\n" // the shell itself stays, as an interactive one does
               << "sh -c 'echo $$ > " << d << "/pid; exec env PIXKIT_MONITOR=terminal PIXKIT_TERMINAL=auto"
               << " PIXKIT_DISPLAY=" << d << "/display PIXKIT_TONES=" << d << "/tones"
               << " SDL_AUDIODRIVER=dummy PIXKIT_SOUND=off ASAN_OPTIONS=detect_leaks=0 " << command << "'\n"
               << "s=$?\n"
               << "if [ $s = 148 ]; then echo stopped $s; fg > /dev/null; s=$?; fi\n"
               << "echo status $s\n"
               << "exec sleep 600\n";
        tmux_.emplace(WriteScript(dir_, script.str()), 100, 30);
        ASSERT_TRUE(tmux_->started());
        pid_ = AwaitPid(d + "/pid");
        ASSERT_GT(pid_, 0);
    }

    // The pane once a line `wanted` shows on it (or after 30 s).
    std::string AwaitLine(const std::string &wanted) {
        std::string screen;
        WaitUntil(
            [&] {
                screen = tmux_->Screen();
                return HasLine(screen, wanted);
            },
            30);
        return screen;
    }

    // Waits until the program has drawn and waits for a key: its message is
    // kept, so the pane shows the picture and not the message.
    void AwaitPicture() {
        ASSERT_TRUE(WaitUntil([&] { return HasSymbols(tmux_->Screen()); }, 30)) << tmux_->Screen();
        EXPECT_EQ(tmux_->Screen().find(kWaiting), std::string::npos) << "the message is not kept";
    }

    static constexpr const char *kWaiting = "pc_drawer: drawn, waiting for a key";

    ScratchDir dir_;
    std::optional<TmuxSession> tmux_;
    pid_t pid_ = 0;
};

// A 256-colour picture: detection finds VGA with 16 colours, so multivue
// stops with its message and 253 after it has entered graphics mode.
TEST_F(TerminalMessagesTest, MultivueShowsWhyItStopsWhenThePictureHasTooManyColours) {
    TestGif gif{.width = 64, .height = 32, .bits = 8};
    for (int i = 0; i < 256; ++i)
        gif.palette.push_back({static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i), 128});
    TestImage image{.left = 0, .top = 0, .width = 64, .height = 32};
    for (int i = 0; i < 64 * 32; ++i) image.pixels.push_back(static_cast<unsigned char>(i % 256));
    gif.images.push_back(image);
    WriteTestGif(dir_.Path("colours.gif"), gif);

    Start(MultivuePath() + " " + dir_.Path("colours.gif"));
    const std::string screen = AwaitLine("status 253");
    EXPECT_TRUE(HasLine(screen, "Multivue: GIF Image color map (256) is too big for device (16).")) << screen;
    EXPECT_NE(screen.find("Multivue: Image 1 at (0, 0) [64x32]:"), std::string::npos) << screen;
}

// The last progress line has no line end: the shell's next line starts
// below it, not after it.
TEST_F(TerminalMessagesTest, TheShellsNextLineStartsBelowTheLastProgressLine) {
    WriteTestGif(dir_.Path("stripes.gif"), TwoColourGif(64, 32, [](int32_t, int32_t y) { return y % 2 == 1; }));

    Start(MonovuePath() + " " + dir_.Path("stripes.gif"));
    AwaitPicture();
    tmux_->Keys({"Escape"});
    const std::string screen = AwaitLine("status 0");
    EXPECT_TRUE(HasLine(screen, "Monovue: Image 1 at (0, 0) [64x32]: 31")) << screen;
}

struct WayOut {
    const char *label;
    std::vector<std::string> keys; // sent while the program waits; empty: SIGTERM
    const char *status;            // the shell's last line
};

std::ostream &operator<<(std::ostream &out, const WayOut &w) { return out << w.label; }

class MessagesOnEveryWayOut : public TerminalMessagesTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(MessagesOnEveryWayOut, AreShownOnceTheTerminalIsGivenBack) {
    Start(std::string(PC_DRAWER) + " 9 2 wait");
    AwaitPicture();
    if (GetParam().keys.empty())
        ASSERT_EQ(kill(pid_, SIGTERM), 0);
    else
        tmux_->Keys(GetParam().keys);
    const std::string screen = AwaitLine(GetParam().status);
    EXPECT_TRUE(HasLine(screen, kWaiting)) << screen;
    EXPECT_EQ(CountLines(screen + "\n", kWaiting), 1) << screen;
}

INSTANTIATE_TEST_SUITE_P(Ways, MessagesOnEveryWayOut,
                         ::testing::Values(WayOut{"Escape", {"Escape"}, "status 0"},
                                           WayOut{"SIGTERM", {}, "status 143"},
                                           WayOut{"CtrlC", {"C-c"}, "status 130"}),
                         [](const auto &info) { return std::string(info.param.label); });

// Ctrl+Z gives the terminal back with the messages so far (before the
// shell's report of the stop); fg takes it again, and the end shows no
// message twice.
TEST_F(TerminalMessagesTest, CtrlZShowsTheMessagesAndFgTakesTheTerminalAgain) {
    Start(std::string(PC_DRAWER) + " 9 2 wait");
    AwaitPicture();
    tmux_->Keys({"C-z"});
    // The shell brings it back at once: the picture again, without the
    // message.
    Pause(500);
    AwaitPicture();
    tmux_->Keys({"Escape"});
    const std::vector<std::string> lines = ScreenLines(AwaitLine("status 0"));
    const auto at = [&](const std::string &line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at(kWaiting), at("stopped 148")); // 128 + SIGTSTP
    EXPECT_LT(at("stopped 148"), at("status 0"));
    EXPECT_LT(at("status 0"), static_cast<long>(lines.size()));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kWaiting), 1);
}

} // namespace
} // namespace pixkit::test
