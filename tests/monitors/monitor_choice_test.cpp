// Which monitor starts: a monitor named in PIXKIT_MONITOR that cannot start
// is a set-up failure (status 253) that says why; `auto` falls back to
// `none` when there is neither a display server nor a terminal.
#include <gtest/gtest.h>

#include <algorithm>

#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

class MonitorChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setsid_ = FindProgram("setsid");
        gif_ = dir_.Path("small.gif");
        WriteTestGif(gif_, TwoColourGif(8, 8, [](int32_t, int32_t) { return true; }));
    }

    // multivue without a controlling terminal (setsid), with `env`.
    RunResult Run(std::map<std::string, std::string> env) {
        env.emplace("DISPLAY", "");
        env.emplace("WAYLAND_DISPLAY", "");
        env.emplace("SDL_VIDEODRIVER", "");
        env["PIXKIT_TONES"] = dir_.Path("tones");
        // The X libraries keep what a failed connection allocated.
        env["ASAN_OPTIONS"] = "detect_leaks=0";
        return RunWithin({setsid_, "-w", MultivuePath(), "-q", gif_}, env, dir_.Path("display"), 30);
    }

    ScratchDir dir_;
    std::string setsid_, gif_;
};

TEST_F(MonitorChoiceTest, NamedMonitorThatCannotStartIsASetUpFailureThatSaysWhy) {
    if (setsid_.empty()) GTEST_SKIP() << "needs setsid";
    RunResult r = Run({{"PIXKIT_MONITOR", "window"}});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err, "pixkit: PIXKIT_MONITOR=window: no display server (DISPLAY and WAYLAND_DISPLAY are not set)\n");

    // A display named that no server answers.
    r = Run({{"PIXKIT_MONITOR", "window"}, {"DISPLAY", ":987"}});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err.rfind("pixkit: PIXKIT_MONITOR=window: the display server does not answer (", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    r = Run({{"PIXKIT_MONITOR", "terminal"}});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err, "pixkit: PIXKIT_MONITOR=terminal: no terminal (/dev/tty: No such device or address)\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(MonitorChoiceTest, AutoWithNeitherDisplayServerNorTerminalIsNone) {
    if (setsid_.empty()) GTEST_SKIP() << "needs setsid";
    // `none`: no keyboard, so every key is Escape; the clock is virtual.
    RunResult r = Run({{"PIXKIT_MONITOR", "auto"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir_.Path("tones")), "500 10\n2000 200\n");
}

} // namespace
} // namespace pixkit::test
