// Job control as an interactive shell does it, with the viewer started by a
// script (bash run.sh), so that the viewer is not the leader of its job:
// Ctrl+Z gives the terminal back and stops it at once, without asking the
// terminal anything after the shell has it again (no cursor report typed
// into the shell), and fg brings it back with its picture and its keys,
// cycle after cycle.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "live_support.h"
#include "terminal_pty.h"

namespace pixkit::test {
namespace {

class TerminalJobControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("tmux").empty() || FindProgram("bash").empty()) GTEST_SKIP() << "needs tmux and bash";
        WriteBlocksPicture(dir_.Path("picture.gif"), 40, 40);
        const std::string d = dir_.Path();
        // The viewer in the script's process group, as a child of the script.
        std::ofstream(dir_.Path("viewer.sh"))
            << "sh -c 'echo $$ > " << d << "/pid; exec env PIXKIT_MONITOR=terminal PIXKIT_TERMINAL=auto"
            << " PIXKIT_DISPLAY=" << d << "/display PIXKIT_SOUND=off ASAN_OPTIONS=detect_leaks=0 "
            << MonovuePath() << " -q " << d << "/picture.gif 2> " << d << "/stderr'\n"
            << "echo $? > " << d << "/status\n";
        // An interactive shell of its own, with a prompt that is easy to see.
        tmux_.emplace("env PS1='shell$ ' HISTFILE=/dev/null " + FindProgram("bash") + " --norc --noprofile -i", 100, 30);
        ASSERT_TRUE(tmux_->started());
        ASSERT_TRUE(WaitUntil([&] { return tmux_->Screen().find("shell$") != std::string::npos; }, 20));
        before_ = Settings();
    }

    // The pane's terminal settings, asked of the shell while nothing runs.
    std::string Settings() {
        const std::string path = dir_.Path("settings-" + std::to_string(++asked_));
        tmux_->Keys({"stty -a > " + path, "Enter"});
        WaitUntil([&] { return !ReadFile(path).empty(); }, 20);
        return ReadFile(path);
    }

    void Type(const std::string &line) { tmux_->Keys({line, "Enter"}); }
    // The viewer's state as /proc shows it: 'T' when stopped.
    char ViewerState() {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid_) + "/stat");
        const std::size_t end = stat.rfind(')');
        return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
    }
    std::string Status() { return ReadFile(dir_.Path("status")); }

    ScratchDir dir_;
    std::optional<TmuxSession> tmux_;
    std::string before_;
    int asked_ = 0;
    pid_t pid_ = 0;
};

TEST_F(TerminalJobControlTest, CtrlZAndFgUnderAScriptStopAndContinueTheViewerCycleAfterCycle) {
    Type("bash " + dir_.Path("viewer.sh"));
    pid_ = AwaitPid(dir_.Path("pid"));
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitUntil([&] { return HasSymbols(tmux_->Screen()); }, 30)) << ReadFile(dir_.Path("stderr"));
    for (int cycle = 0; cycle < LiveRuns(3); ++cycle) {
        tmux_->Keys({"C-z"});
        // Stopped, the picture gone. (The shell's "Stopped" line may be
        // gone too: the script stops at once, and the shell may write it
        // while the viewer still leaves its alternate screen.)
        ASSERT_TRUE(WaitUntil([&] { return ViewerState() == 'T' && !HasSymbols(tmux_->Screen()); }, 20))
            << "cycle " << cycle << ": state " << ViewerState() << "\n" << tmux_->Screen();
        EXPECT_EQ(Settings(), before_) << "cycle " << cycle;
        tmux_->Keys({"clear", "Enter"});
        Type("fg");
        std::string shown;
        ASSERT_TRUE(WaitUntil([&] { return HasSymbols(shown = tmux_->Screen()); }, 20))
            << "cycle " << cycle << ": fg did not bring the picture back:\n" << shown;
    }
    tmux_->Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !Status().empty(); }, 20)) << tmux_->Screen();
    EXPECT_EQ(Status(), "0\n");
    const std::string after = tmux_->Screen();
    EXPECT_FALSE(std::regex_search(after, std::regex("[0-9]R"))) << "a cursor report reached the shell:\n" << after;
    EXPECT_EQ(Settings(), before_);
}

} // namespace
} // namespace pixkit::test
