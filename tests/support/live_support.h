// Running the viewers with a live monitor: processes with a deadline, a
// private X server (Xvfb) and a private tmux server. Every wait has a
// timeout, so a test fails instead of hanging; everything started is ended
// when its object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace pixkit::test {

// The full path of a program on PATH, or "" when there is none.
inline std::string FindProgram(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

inline void Pause(int milliseconds) {
    timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// Polls `done` every 50 ms until it is true or `seconds` have passed.
inline bool WaitUntil(const std::function<bool()> &done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pause(50);
    }
    return true;
}

// Looks by `look` (every 50 ms at the least) until what it sees is `wanted`
// and the same as the look before, or `seconds` have passed; what it saw
// last.
inline std::string AwaitSteady(const std::function<std::string()> &look,
                               const std::function<bool(const std::string &)> &wanted, double seconds) {
    std::string seen, before;
    WaitUntil(
        [&] {
            before = seen;
            seen = look();
            return wanted(seen) && seen == before;
        },
        seconds);
    return seen;
}

// How many lines of `text` are exactly `line`.
inline int CountLines(const std::string &text, const std::string &line) {
    int count = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line) ++count;
    return count;
}

// The current environment with `changes` applied (an empty value removes).
inline std::vector<std::string> Environment(const std::map<std::string, std::string> &changes) {
    std::map<std::string, std::string> env = InheritedEnvironment();
    for (const auto &[k, v] : changes) {
        if (v.empty()) env.erase(k);
        else env[k] = v;
    }
    std::vector<std::string> out;
    for (const auto &[k, v] : env) out.push_back(k + "=" + v);
    return out;
}

// How many times a repeated live test runs: PIXKIT_LIVE_RUNS when set (for
// a long run by hand), else `usual`.
inline int LiveRuns(int usual) {
    const char *runs = std::getenv("PIXKIT_LIVE_RUNS");
    const int wanted = runs ? std::atoi(runs) : 0;
    return wanted > 0 ? wanted : usual;
}

// A child process, killed (and reaped) when the object goes if it still runs.
class Process {
  public:
    // Standard input from /dev/null, output and error to the files given
    // ("" for /dev/null); descriptors without close-on-exec stay open in
    // the child.
    Process(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
            const std::string &out_path = "", const std::string &err_path = "") {
        std::vector<std::string> env_strings = Environment(env);
        std::vector<char *> envp, args;
        for (auto &s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_copy = argv;
        for (auto &s : argv_copy) args.push_back(s.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path.empty() ? "/dev/null" : out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.empty() ? "/dev/null" : err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // In the test's process group, so that setsid(1) need not fork and
        // the pid stays the one to end.
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            int ignored = 0;
            waitpid(pid_, &ignored, 0);
        }
    }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The exit status (128 + signal for a signal), if it ended within `seconds`.
    std::optional<int> Wait(double seconds) {
        if (status_) return status_;
        if (pid_ <= 0) return std::nullopt;
        WaitUntil([&] { return Reap(); }, seconds);
        return status_;
    }
    bool Running() { return pid_ > 0 && !Reap(); }

  private:
    bool Reap() {
        if (status_) return true;
        int wstatus = 0;
        if (waitpid(pid_, &wstatus, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        return true;
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a helper command to its end (at most `seconds`); its standard output.
inline std::optional<std::string> Capture(const std::vector<std::string> &argv,
                                          const std::map<std::string, std::string> &env = {},
                                          double seconds = 20, int *status = nullptr) {
    ScratchDir dir;
    Process process(argv, env, dir.Path("out"));
    auto result = process.Wait(seconds);
    if (status) *status = result.value_or(-1);
    if (!result) return std::nullopt;
    return ReadFile(dir.Path("out"));
}

// Runs a program to its end like RunProgram (a private display, `none`
// unless `env` says otherwise), but ends it after `seconds`: status -1 then.
inline RunResult RunWithin(const std::vector<std::string> &argv, std::map<std::string, std::string> env,
                           const std::string &display, double seconds = 60) {
    ScratchDir capture;
    env.emplace("PIXKIT_MONITOR", "none");
    env["PIXKIT_DISPLAY"] = display;
    RunResult result;
    {
        Process process(argv, env, capture.Path("out"), capture.Path("err"));
        result.status = process.Wait(seconds).value_or(-1);
    }
    result.out = ReadFile(capture.Path("out"));
    result.err = ReadFile(capture.Path("err"));
    return result;
}

// A private X server on a display number it chooses itself. It is ended
// with SIGTERM, so that it removes its socket in /tmp/.X11-unix; after
// Kill (a crash) the socket and lock it leaves are removed here.
class XServer {
  public:
    XServer() {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        // The write end goes to Xvfb (no close-on-exec); it writes the
        // display number there when it is ready.
        process_.emplace(std::vector<std::string>{xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                                  "1920x1200x24", "-nolisten", "tcp", "-noreset"},
                         std::map<std::string, std::string>{});
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd wait{fds[0], POLLIN, 0};
            if (poll(&wait, 1, 200) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        for (const std::string &path : {"/tmp/.X11-unix/X" + number, "/tmp/.X" + number + "-lock"}) {
            struct stat info{};
            if (lstat(path.c_str(), &info) == 0) left_.push_back({path, info.st_ino});
        }
    }
    ~XServer() { Stop(SIGTERM); }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // "" when no server could be started.
    const std::string &display() const { return display_; }
    // Ends the server at once (SIGKILL), as a crash would.
    void Kill() { Stop(SIGKILL); }

  private:
    void Stop(int signal) {
        if (!process_) return;
        if (process_->Running()) kill(process_->pid(), signal);
        process_->Wait(10);
        process_.reset();
        // What the server did not remove, if no other server has taken
        // the name since.
        for (const auto &[path, inode] : left_) {
            struct stat info{};
            if (lstat(path.c_str(), &info) == 0 && info.st_ino == inode) unlink(path.c_str());
        }
        left_.clear();
    }

    std::optional<Process> process_;
    std::string display_;
    std::vector<std::pair<std::string, ino_t>> left_; // the server's files in /tmp
};

// The lines of a pane's screen, each without the blanks at its end.
inline std::vector<std::string> ScreenLines(const std::string &screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// True when a pane shows a symbol of a picture (U+2580 to U+259F: blocks,
// halves, quadrants).
inline bool HasSymbols(const std::string &screen) {
    for (std::size_t at = screen.find("\xe2\x96"); at != std::string::npos; at = screen.find("\xe2\x96", at + 1))
        if (at + 2 < screen.size() && static_cast<unsigned char>(screen[at + 2]) >= 0x80 &&
            static_cast<unsigned char>(screen[at + 2]) <= 0x9f)
            return true;
    return false;
}

// Writes `script` to run.sh in `dir`: the command that runs it (for a
// TmuxSession).
inline std::string WriteScript(const ScratchDir &dir, const std::string &script) {
    std::ofstream(dir.Path("run.sh")) << script;
    return "sh " + dir.Path("run.sh");
}

// The process id a script writes to `path` (echo $$ > path) once it is
// there, at most `seconds` later; 0 when it does not come.
inline pid_t AwaitPid(const std::string &path, double seconds = 20) {
    std::string pid;
    WaitUntil([&] { return !(pid = ReadFile(path)).empty(); }, seconds);
    return std::atoi(pid.c_str());
}

// A private tmux server with one session running `command` in a pane of
// `columns` x `rows`.
class TmuxSession {
  public:
    TmuxSession(const std::string &command, int columns, int rows) {
        tmux_ = FindProgram("tmux");
        if (tmux_.empty()) return;
        socket_ = socket_dir_.Path("tmux"); // its own socket, removed with the folder
        int status = -1;
        Capture({tmux_, "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
                 std::to_string(rows), command},
                {{"TERM", "xterm-256color"}, {"TMUX", ""}}, 20, &status);
        started_ = status == 0;
    }
    ~TmuxSession() {
        if (started_) Capture({tmux_, "-S", socket_, "kill-server"}, {}, 10);
    }
    bool started() const { return started_; }

    // The pane's screen; with `escapes` its colours too.
    std::string Screen(bool escapes = false) {
        std::vector<std::string> argv{tmux_, "-S", socket_, "capture-pane", "-p"};
        if (escapes) argv.push_back("-e");
        return Capture(argv, {}, 10).value_or("");
    }
    void Resize(int columns, int rows) {
        Capture({tmux_, "-S", socket_, "resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)}, {},
                10);
    }
    void Keys(const std::vector<std::string> &keys) {
        std::vector<std::string> argv{tmux_, "-S", socket_, "send-keys"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        Capture(argv, {}, 10);
    }

  private:
    ScratchDir socket_dir_;
    std::string tmux_, socket_;
    bool started_ = false;
};

} // namespace pixkit::test
