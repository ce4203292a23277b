// The monitor interface as the machine drives it: refreshes at mode
// changes, rate-limited refreshes at polls, and the terminal given back at
// every kind of exit.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "monitor.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

// A monitor that counts what it is asked to do, and writes 'R' to a pipe
// when it gives the terminal back (from a signal handler, too).
struct Counts {
    int presents = 0;
    int tones = 0;
    bool last_present_in_graphics = false;
};

class CountingMonitor final : public Monitor {
public:
    CountingMonitor(Counts &counts, int restore_fd) : counts_(counts), restore_fd_(restore_fd) {}
    const char *Name() const override { return "counting"; }
    bool Shows() const override { return true; }
    void Present(const DisplayMemory &display) override {
        ++counts_.presents;
        counts_.last_present_in_graphics = display.state.graphics == 1;
    }
    bool HasKeyboard() const override { return false; }
    std::optional<uint16_t> PollKey() override { return std::nullopt; }
    void StartTone(unsigned) override { ++counts_.tones; }
    void StopTone() override {}
    void Restore() noexcept override {
        if (restore_fd_ >= 0 && ::write(restore_fd_, "R", 1) < 0) {
        }
    }

private:
    Counts &counts_;
    int restore_fd_;
};

class MonitorTest : public PcTest {};

TEST_F(MonitorTest, ModeChangesAlwaysRefreshAndPollsAreRateLimited) {
    Counts counts;
    pc::testing::ResetMachine(std::make_unique<CountingMonitor>(counts, -1));
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(counts.presents, 1);
    EXPECT_TRUE(counts.last_present_in_graphics);
    for (int row = 0; row < 200; ++row) {
        for (int x = 0; x < 640; ++x) putpixel(x, row, 1); // drawing itself never refreshes
        bioskey(1);
    }
    EXPECT_LE(counts.presents, 101); // far fewer refreshes than polls
    // A poll after the refresh interval has passed does refresh.
    int before = counts.presents;
    timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    bioskey(1);
    EXPECT_EQ(counts.presents, before + 1);
    // A delay waits in real time and keeps the monitor current.
    before = counts.presents;
    delay(40);
    EXPECT_GE(counts.presents, before + 1);
    before = counts.presents;
    closegraph();
    EXPECT_EQ(counts.presents, before + 1);
    EXPECT_FALSE(counts.last_present_in_graphics);
    sound(440);
    nosound();
    EXPECT_EQ(counts.tones, 1);
    before = counts.presents;
    pc::testing::ResetMachine(); // as at exit: one last refresh, while `counts` lives
    EXPECT_EQ(counts.presents, before + 1);
}

// Runs `body` in a child process with a counting monitor and returns what
// its Restore wrote, with the child's wait status.
std::string RestoresInChild(void (*body)(), int *wait_status) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        static Counts counts;
        pc::testing::ResetMachine(std::make_unique<CountingMonitor>(counts, fds[1]));
        body();
        _exit(99); // not reached by the bodies below
    }
    ::close(fds[1]);
    std::string written;
    char c;
    while (::read(fds[0], &c, 1) == 1) written.push_back(c);
    ::close(fds[0]);
    waitpid(child, wait_status, 0);
    return written;
}

TEST_F(MonitorTest, TheTerminalIsGivenBackAtExitAndOnFatalSignals) {
    int status = 0;
    EXPECT_EQ(RestoresInChild([] { std::exit(3); }, &status), "R");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);

    EXPECT_EQ(RestoresInChild([] { raise(SIGTERM); }, &status), "R");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    EXPECT_EQ(RestoresInChild(
                  [] {
                      int driver = HERCMONO, mode = 0;
                      initgraph(&driver, &mode, "");
                      raise(SIGINT); // in graphics mode
                  },
                  &status),
              "R");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
}

} // namespace
} // namespace pc::test
