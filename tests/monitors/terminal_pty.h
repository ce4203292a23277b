// A viewer on a pseudo-terminal of the test's own: the test reads every
// byte the viewer writes, types or answers what a terminal would, and can
// hang the terminal up; what those bytes leave the terminal showing; and
// the black and white picture these tests show.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {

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

// A pseudo-terminal of 80 x 24 that answers nothing unless the test has it
// Type.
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

    // Takes what the program writes into *written until it has entered its
    // alternate screen (at most 20 s); whether it has.
    bool AwaitScreen(std::string *written) {
        return WaitUntil(
            [&] {
                *written += Drain();
                return written->find("\x1b[?1049h") != std::string::npos;
            },
            20);
    }

    // Waits up to `milliseconds` for the program to write something.
    void AwaitOutput(int milliseconds) {
        pollfd wait{master_, POLLIN, 0};
        if (poll(&wait, 1, milliseconds) < 0) Pause(milliseconds);
    }

    // Sends `bytes` as typed on the terminal (keys, or a terminal's answers).
    void Type(const std::string &bytes) {
        if (master_ >= 0 && write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "cannot type on the terminal";
    }

    // Hangs the terminal up, as a closed terminal window or a killed tmux
    // pane does.
    void HangUp() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

// Writes a 320 x 200 black and white picture to `path`: pixel (x, y) is
// white where (x / across + y / down) is odd, blocks of `across` x `down`.
inline void WriteBlocksPicture(const std::string &path, int across, int down) {
    WriteTestGif(path, TwoColourGif(320, 200, [&](int32_t x, int32_t y) { return (x / across + y / down) % 2 == 1; }));
}

// Starts monovue -q `gif` on the terminal monitor as the session of `pty`
// (its controlling terminal), its standard error to `dir`/stderr and its
// display `dir`/display, with `env` added and `ignored` signals ignored as
// nohup does.
inline pid_t StartViewerOnPty(const Pty &pty, const ScratchDir &dir, const std::string &gif,
                              const std::map<std::string, std::string> &env, const std::vector<int> &ignored = {}) {
    std::map<std::string, std::string> changes{{"PIXKIT_MONITOR", "terminal"}, {"PIXKIT_SOUND", "off"},
                                               {"PIXKIT_DISPLAY", dir.Path("display")},
                                               {"TERM", "xterm-256color"}, {"TMUX", ""}};
    for (const auto &[name, value] : env) changes[name] = value;
    std::vector<std::string> env_strings = Environment(changes);
    std::vector<char *> envp;
    for (auto &s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = MonovuePath(), quiet = "-q", file = gif;
    char *argv[] = {program.data(), quiet.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened by the new session's leader: it becomes the controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 0, pty.name().c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_addopen(&actions, 2, dir.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

// Waits for `pid` (at most `seconds`) while taking what it writes as fast
// as a terminal would; its status (128 + signal), or -1 (it is then
// killed).
inline int WaitDraining(pid_t pid, Pty &pty, std::string *written, double seconds) {
    int wstatus = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    bool ended = false;
    while (!(ended = waitpid(pid, &wstatus, WNOHANG) == pid) && std::chrono::steady_clock::now() < end) {
        *written += pty.Drain();
        pty.AwaitOutput(20);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        return -1;
    }
    *written += pty.Drain();
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

} // namespace pixkit::test
