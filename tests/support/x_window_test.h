// A test of programs in windows: a private X server and the X tools the test
// drives it with (xdotool for keys and windows, ImageMagick's import for
// screenshots); skipped where any of them is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "live_support.h"

namespace pixkit::test {

class XWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xdotool_ = FindProgram("xdotool");
        import_ = FindProgram("import");
        if (FindProgram("Xvfb").empty() || xdotool_.empty() || import_.empty())
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
        server_.emplace();
        if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
    }

    // What a viewer on the window monitor of the private server runs with
    // (sound to SDL's dummy driver), and what `more` adds beside it.
    std::map<std::string, std::string> WindowEnvironment(const std::map<std::string, std::string> &more) {
        std::map<std::string, std::string> env{{"DISPLAY", server_->display()},
                                               {"WAYLAND_DISPLAY", ""},
                                               {"SDL_VIDEODRIVER", ""},
                                               {"SDL_AUDIODRIVER", "dummy"},
                                               // The X and SDL libraries keep some memory until the very end.
                                               {"ASAN_OPTIONS", "detect_leaks=0"},
                                               {"PIXKIT_MONITOR", "window"}};
        env.insert(more.begin(), more.end());
        return env;
    }

    // Runs a tool (`argv`) on the private server: its output.
    std::optional<std::string> OnServer(const std::vector<std::string> &argv) {
        return Capture(argv, {{"DISPLAY", server_->display()}});
    }

    // The visible window of process `pid` once it shows (at most 20 s); 0
    // when none does.
    unsigned long WindowOf(pid_t pid) {
        std::string id;
        WaitUntil(
            [&] {
                id = OnServer({xdotool_, "search", "--onlyvisible", "--pid", std::to_string(pid)}).value_or("");
                return !id.empty();
            },
            20);
        return std::strtoul(id.c_str(), nullptr, 10);
    }

    // Types `key` (a key name, or a key code as a number) into `window` as
    // a person does: the window is given the input focus, and the server's
    // keyboard presses and releases the key. Not `xdotool key --window`: it
    // chooses XTEST or a sent event anew for the release, by the focus then;
    // a viewer that ended on the press took the focus with its window, the
    // release went as a sent event to a window no more there, and the server
    // kept the key down for the next viewer, whose own press of it was then
    // dropped as a repeat (or the held key's autorepeat ended it early).
    void Key(unsigned long window, const std::string &key) {
        OnServer({xdotool_, "windowfocus", "--sync", std::to_string(window)});
        OnServer({xdotool_, "key", key});
    }

    // `window`'s picture as a binary PPM.
    std::optional<std::string> Ppm(unsigned long window) {
        return OnServer({import_, "-window", std::to_string(window), "-depth", "8", "ppm:-"});
    }

    std::string xdotool_, import_;
    std::optional<XServer> server_;
};

} // namespace pixkit::test
