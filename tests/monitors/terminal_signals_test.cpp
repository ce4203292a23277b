// The terminal monitor under signals, in a pseudo-terminal that answers
// nothing (so the capability query waits its whole time): whatever moment
// a signal ends the viewer, the terminal is given back exactly (stty -a)
// and what was written leaves it on the normal screen, cursor shown, no
// picture string open; a signal ignored when the viewer started stays
// ignored.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

// What the bytes written to a terminal leave it showing, read as tmux
// reads them: inside a control string (DCS, APC, OSC) an escape that does
// not end the string is part of it.
struct ScreenState {
    bool alternate = false, cursor_shown = true, in_string = false;

    void Feed(const std::string &bytes) {
        for (char c : bytes) Step(c);
        in_string = state_ == State::String || state_ == State::StringEscape;
    }

  private:
    enum class State { Ground, Escape, Csi, String, StringEscape } state_ = State::Ground;
    std::string csi_;

    void Step(char c) {
        switch (state_) {
        case State::Ground: if (c == '\x1b') state_ = State::Escape; break;
        case State::Escape:
            if (c == '[') {
                csi_.clear();
                state_ = State::Csi;
            } else {
                state_ = c == 'P' || c == '_' || c == ']' || c == '^' ? State::String : State::Ground;
            }
            break;
        case State::Csi:
            if (c == '\x1b') {
                state_ = State::Escape;
            } else if (c >= 0x40 && c <= 0x7e) {
                Mode(csi_ + c);
                state_ = State::Ground;
            } else {
                csi_ += c;
            }
            break;
        case State::String: if (c == '\x1b') state_ = State::StringEscape; break;
        case State::StringEscape: state_ = c == '\\' ? State::Ground : State::String; break;
        }
    }
    void Mode(const std::string &sequence) {
        if (sequence == "?1049h") alternate = true;
        if (sequence == "?1049l") alternate = false;
        if (sequence == "?25l") cursor_shown = false;
        if (sequence == "?25h") cursor_shown = true;
    }
};

// A pseudo-terminal of 80 x 24 that nobody types on or answers.
class Pty {
  public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        name_ = ptsname(master_);
        winsize size{24, 80, 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
        // Held open here, so that the terminal's settings outlive the program.
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Pty() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ready() const { return slave_ >= 0; }
    const std::string &name() const { return name_; }

    std::string Settings() { return Capture({FindProgram("stty"), "-a", "-F", name_}).value_or("?"); }

    // Everything written so far, without waiting.
    std::string Drain() {
        std::string bytes;
        for (;;) {
            pollfd wait{master_, POLLIN, 0};
            if (poll(&wait, 1, 0) <= 0 || !(wait.revents & POLLIN)) return bytes;
            char buffer[65536];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return bytes;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }

  private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

class TerminalSignalsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("stty").empty()) GTEST_SKIP() << "needs stty";
        TestGif gif{.width = 320, .height = 200, .bits = 1, .palette = {{0, 0, 0}, {255, 255, 255}}};
        TestImage image{.left = 0, .top = 0, .width = 320, .height = 200};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) image.pixels.push_back(static_cast<unsigned char>((x / 7 + y / 5) % 2));
        gif.images.push_back(image);
        WriteTestGif(dir_.Path("picture.gif"), gif);
    }

    // Starts monovue on the terminal monitor as the session of `pty`
    // (its controlling terminal), `ignored` signals ignored as nohup does.
    pid_t Start(const Pty &pty, const std::string &drawing, const std::vector<int> &ignored = {}) {
        std::vector<std::string> env_strings = Environment(
            {{"PIXKIT_MONITOR", "terminal"}, {"PIXKIT_TERMINAL", drawing}, {"PIXKIT_SOUND", "off"},
             {"PIXKIT_DISPLAY", dir_.Path("display")}, {"TERM", "xterm-256color"}, {"TMUX", ""}});
        std::vector<char *> envp;
        for (auto &s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = BinaryPath("monovue/monovue"), quiet = "-q", file = dir_.Path("picture.gif");
        char *argv[] = {program.data(), quiet.data(), file.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened by the new session's leader: it becomes the controlling terminal.
        posix_spawn_file_actions_addopen(&actions, 0, pty.name().c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_addopen(&actions, 2, dir_.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        std::vector<struct sigaction> saved(ignored.size());
        for (std::size_t i = 0; i < ignored.size(); ++i) {
            struct sigaction ignore{};
            ignore.sa_handler = SIG_IGN;
            sigaction(ignored[i], &ignore, &saved[i]); // inherited as ignored
        }
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data()) != 0) pid = -1;
        for (std::size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &saved[i], nullptr);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for `pid` (at most `seconds`) while taking what it writes;
    // its status (128 + signal), or -1.
    static int Wait(pid_t pid, Pty &pty, std::string *written, double seconds) {
        int wstatus = 0;
        const bool ended = WaitUntil(
            [&] {
                *written += pty.Drain();
                return waitpid(pid, &wstatus, WNOHANG) == pid;
            },
            seconds);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            return -1;
        }
        *written += pty.Drain();
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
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
            const int status = Wait(pid, pty, &written, 10);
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
        ASSERT_TRUE(WaitUntil([&] { written += pty.Drain(); return written.find("\x1b[?1049h") != std::string::npos; }, 20));
        kill(pid, signal);
        const int status = Wait(pid, pty, &written, 10);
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
    ASSERT_TRUE(WaitUntil([&] { written += pty.Drain(); return written.find("\x1b[?1049h") != std::string::npos; }, 20));
    Pause(300);
    kill(pid, SIGHUP);
    kill(pid, SIGINT);
    kill(pid, SIGUSR1);
    EXPECT_EQ(Wait(pid, pty, &written, 0.5), -1) << "an ignored signal ended the viewer";
}

} // namespace
} // namespace pixkit::test
