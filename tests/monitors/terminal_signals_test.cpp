// The terminal monitor under signals, in a pseudo-terminal that answers
// nothing (so the capability query waits its whole time): whatever moment
// a signal ends the viewer, the terminal is given back exactly (stty -a)
// and what was written leaves it on the normal screen, cursor shown, no
// picture string open; a signal ignored when the viewer started stays
// ignored; a terminal that hangs up ends the viewer.
#include <signal.h>

#include <gtest/gtest.h>

#include <random>

#include "live_support.h"
#include "terminal_pty.h"

namespace pixkit::test {
namespace {

class TerminalSignalsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("stty").empty()) GTEST_SKIP() << "needs stty";
        WriteBlocksPicture(dir_.Path("picture.gif"), 7, 5);
    }

    pid_t Start(const Pty &pty, const std::string &drawing, const std::vector<int> &ignored = {}) {
        return StartViewerOnPty(pty, dir_, dir_.Path("picture.gif"), {{"PIXKIT_TERMINAL", drawing}}, ignored);
    }

    // Runs and signals the viewer `runs` times at random moments in its
    // first 0.6 s; every run must give the terminal back as it was.
    void SignalAtRandomMoments(const std::string &drawing, int runs) {
        std::mt19937 random(static_cast<unsigned>(runs) * 7919u + static_cast<unsigned>(drawing.size()));
        const int signals[] = {SIGINT, SIGTERM, SIGHUP};
        int wrong = 0;
        for (int run = 0; run < runs; ++run) {
            Pty pty;
            ASSERT_TRUE(pty.ready());
            const std::string before = pty.Settings();
            const pid_t pid = Start(pty, drawing);
            ASSERT_GT(pid, 0);
            const int delay_ms = static_cast<int>(random() % 601), signal = signals[run % 3];
            std::string written;
            WaitUntil([&] { written += pty.Drain(); return false; }, delay_ms / 1000.0);
            kill(pid, signal);
            const int status = WaitDraining(pid, pty, &written, 10);
            ScreenState screen;
            screen.Feed(written);
            const std::string after = pty.Settings();
            const bool right = status == 128 + signal && after == before && !screen.alternate &&
                               screen.cursor_shown && !screen.in_string;
            if (!right && ++wrong <= 3)
                ADD_FAILURE() << drawing << " run " << run << ", signal " << signal << " after " << delay_ms
                              << " ms: status " << status << (screen.alternate ? ", alternate screen" : "")
                              << (screen.cursor_shown ? "" : ", cursor hidden")
                              << (screen.in_string ? ", inside a control string" : "")
                              << (after == before ? "" : ", settings now:\n" + after);
        }
        std::printf("%s: %d signal runs, %d left the terminal changed\n", drawing.c_str(), runs, wrong);
    }

    ScratchDir dir_;
};

TEST_F(TerminalSignalsTest, ASignalAtAnyMomentGivesTheTerminalBackAsItWas) {
    SignalAtRandomMoments("auto", LiveRuns(12));
}

TEST_F(TerminalSignalsTest, ASignalInTheMiddleOfASixelPictureEndsThePictureFirst) {
    SignalAtRandomMoments("sixel", LiveRuns(12));
}

// Every signal whose default ends the program, not only the common ones:
// each gives the terminal back and then ends the viewer as it would have.
TEST_F(TerminalSignalsTest, EverySignalThatEndsTheViewerGivesTheTerminalBackFirst) {
    const int signals[] = {SIGUSR1, SIGUSR2,   SIGALRM, SIGXCPU,   SIGTRAP, SIGSYS,       SIGVTALRM,
                           SIGPROF, SIGSTKFLT, SIGPWR,  SIGIO,     SIGPIPE, SIGRTMIN + 2, SIGRTMAX};
    for (int signal : signals) {
        Pty pty;
        ASSERT_TRUE(pty.ready());
        const std::string before = pty.Settings();
        const pid_t pid = Start(pty, "symbols");
        ASSERT_GT(pid, 0);
        std::string written;
        ASSERT_TRUE(pty.AwaitScreen(&written));
        kill(pid, signal);
        const int status = WaitDraining(pid, pty, &written, 10);
        ScreenState screen;
        screen.Feed(written);
        EXPECT_EQ(status, 128 + signal) << "signal " << signal;
        EXPECT_FALSE(screen.alternate) << "signal " << signal << " left the alternate screen";
        EXPECT_TRUE(screen.cursor_shown) << "signal " << signal << " left the cursor hidden";
        EXPECT_EQ(pty.Settings(), before) << "signal " << signal << " left the terminal's settings changed";
    }
}

TEST_F(TerminalSignalsTest, SignalsIgnoredAtTheStartStayIgnored) {
    Pty pty;
    ASSERT_TRUE(pty.ready());
    const std::string before = pty.Settings();
    const pid_t pid = Start(pty, "symbols", {SIGHUP, SIGINT, SIGUSR1});
    ASSERT_GT(pid, 0);
    std::string written;
    // Past the start of the monitor (the picture is up).
    ASSERT_TRUE(pty.AwaitScreen(&written));
    Pause(300);
    kill(pid, SIGHUP);
    kill(pid, SIGINT);
    kill(pid, SIGUSR1);
    EXPECT_EQ(WaitDraining(pid, pty, &written, 0.5), -1) << "an ignored signal ended the viewer";
}

// The terminal hung up (its window closed, its tmux pane killed) under
// nohup: nothing will ever be typed again, so the viewer ends as SIGHUP
// would, and its display is free for the next program.
TEST_F(TerminalSignalsTest, AHungUpTerminalEndsTheViewerAsSighupWouldAlsoUnderNohup) {
    Pty pty;
    ASSERT_TRUE(pty.ready());
    const pid_t pid = Start(pty, "symbols", {SIGHUP});
    ASSERT_GT(pid, 0);
    std::string written;
    ASSERT_TRUE(pty.AwaitScreen(&written));
    Pause(300);
    pty.HangUp();
    EXPECT_EQ(WaitDraining(pid, pty, &written, 5), 128 + SIGHUP) << "the viewer outlived its terminal";
    const RunResult next = RunProgram({.program = MonovuePath(),
                                       .args = {"-q", dir_.Path("picture.gif")},
                                       .env = {{"PIXKIT_KEYS", "esc"}},
                                       .display = dir_.Path("display")});
    EXPECT_EQ(next.status, 0) << next.err;
}

} // namespace
} // namespace pixkit::test
