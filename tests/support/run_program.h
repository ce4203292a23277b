// Runs one of pixkit's programs as a user would: the real binary, its own
// environment (PIXKIT_MONITOR=none and a private PIXKIT_DISPLAY unless the
// caller says otherwise), optional standard input from a file, and its
// standard error and exit status captured.
//
//   ScratchDir dir;                                   // removed at scope end
//   RunResult r = RunProgram({.program = MonovuePath(),
//                             .args = {"-q", gif},
//                             .env = {{"PIXKIT_KEYS", "i esc"}},
//                             .display = dir.Path("display")});
//   EXPECT_EQ(r.status, 0);  EXPECT_EQ(r.err, "...");
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files.h"

extern char **environ;

namespace pixkit::test {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixkit-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string Path(const std::string &name = "") const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Every name in a folder.
inline std::set<std::string> Names(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

struct RunOptions {
    std::string program{};
    std::vector<std::string> args{};
    std::map<std::string, std::string> env{};  // added to (or replacing) the defaults
    std::string display{};                     // PIXKIT_DISPLAY; required
    std::string stdin_file{};                  // empty: /dev/null
    std::string cwd{};                         // empty: inherited
    std::string stdout_file{};                 // empty: captured (RunResult::out)
    std::vector<int> closed{};                 // of 0, 1, 2: started closed
};

struct RunResult {
    int status = -1;          // exit status, or 128 + signal number
    std::string err{};        // everything written to standard error
    std::string out{};        // everything written to standard output
};

// The test's own environment, by name, without pixkit's settings (PIXKIT_*).
inline std::map<std::string, std::string> InheritedEnvironment() {
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; ++e) {
        std::string kv(*e);
        const auto eq = kv.find('=');
        if (eq != std::string::npos && kv.rfind("PIXKIT_", 0) != 0) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return env;
}

inline RunResult RunProgram(const RunOptions &opt) {
    if (opt.display.empty()) throw std::runtime_error("RunProgram: give the program its own display");
    ScratchDir capture;
    const std::string err_path = capture.Path("stderr"), out_path = capture.Path("stdout");

    std::map<std::string, std::string> env = InheritedEnvironment();
    env["PIXKIT_MONITOR"] = "none";
    env["PIXKIT_DISPLAY"] = opt.display;
    for (const auto &[k, v] : opt.env) env[k] = v;
    std::vector<std::string> env_strings;
    for (const auto &[k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char *> envp;
    for (auto &s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings{opt.program};
    argv_strings.insert(argv_strings.end(), opt.args.begin(), opt.args.end());
    std::vector<char *> argv;
    for (auto &s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, opt.stdin_file.empty() ? "/dev/null" : opt.stdin_file.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, opt.stdout_file.empty() ? out_path.c_str() : opt.stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (int fd : opt.closed) posix_spawn_file_actions_addclose(&actions, fd);
    // Run in the requested folder (glibc's spawn extension).
    if (!opt.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, opt.cwd.c_str());

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, opt.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("RunProgram: cannot start " + opt.program);

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    RunResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.err = ReadFile(err_path);
    result.out = ReadFile(out_path);
    return result;
}

// RunProgram under a file-size limit (ulimit -f) of `bytes`.
inline RunResult RunWithFileSizeLimit(const RunOptions &opt, rlim_t bytes) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited); // inherited by the program, lifted right after
    RunResult result = RunProgram(opt);
    setrlimit(RLIMIT_FSIZE, &saved);
    return result;
}

} // namespace pixkit::test
