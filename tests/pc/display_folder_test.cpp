// The display's folder on a machine shared with others: a FIFO planted
// where a display is looked for, shared folders named as the user's XDG
// folders, root running with another user's HOME or runtime folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

std::string SmallPicture(const ScratchDir &dir) {
    const std::string path = dir.Path("small.gif");
    WriteTestGif(path, TwoColourGif(8, 8, [](int32_t, int32_t) { return true; }));
    return path;
}

// A program run with `env` in `dir` that must end within ten seconds; its
// status, or -1 when it hung (it is then killed).
int RunWithin(const ScratchDir &dir, std::vector<std::string> argv, std::map<std::string, std::string> env) {
    env.emplace("PIXKIT_MONITOR", "none");
    env.emplace("PIXKIT_KEYS", "esc");
    argv.push_back(dir.Path("out.gif"));
    if (argv[0] == PcscreenPath()) argv.back() = "--state";
    if (argv[0] == MonovuePath()) argv.back() = SmallPicture(dir);
    Process program(argv, env);
    return program.Wait(10).value_or(-1);
}

TEST(DisplayFolder, AFifoWhereADisplayIsLookedForHangsNoOne) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("run").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.Path("run/pixkit").c_str(), 0700), 0);
    const std::map<std::string, std::string> at_default = {{"PIXKIT_DISPLAY", ""},
                                                           {"XDG_RUNTIME_DIR", dir.Path("run")}};
    struct Case {
        const char *what;
        std::string fifo;
        std::map<std::string, std::string> env;
        int readers_status, drawer_status; // pcscreen and monosnap; monovue
    } cases[] = {
        {"named", dir.Path("named"), {{"PIXKIT_DISPLAY", dir.Path("named")}}, 253, 253},
        {"the default display", dir.Path("run/pixkit/display"), at_default, 253, 253},
        {"a second drawer's display", dir.Path("run/pixkit/display.2"), at_default, 0, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0) << c.what;
        for (const std::string &program : {PcscreenPath(), MonosnapPath(), MonovuePath()})
            EXPECT_EQ(RunWithin(dir, {program}, c.env), program == MonovuePath() ? c.drawer_status : c.readers_status)
                << c.what << ": " << program;
        std::filesystem::remove(c.fifo);
    }
}

// XDG folders that are not the user's own are passed over for the next
// place; nothing is made in them.
TEST(DisplayFolder, SharedOrForeignXdgFoldersAreNotUsed) {
    ScratchDir dir;
    const std::string shared = dir.Path("shared"), foreign = dir.Path("foreign"), cache = dir.Path("cache");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0); // as /tmp is
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    const bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    }
    struct Case {
        const char *what;
        std::string runtime;
    } cases[] = {{"a shared folder", shared}, {"another user's folder", foreign}};
    for (const Case &c : cases) {
        if (c.runtime == foreign && !as_root) continue; // a folder of another user takes root to make
        std::filesystem::remove_all(cache);
        const RunResult r = RunProgram({.program = MonovuePath(),
                                        .args = {"-q", SmallPicture(dir)},
                                        .env = {{"PIXKIT_DISPLAY", ""}, {"PIXKIT_KEYS", "esc"},
                                                {"XDG_RUNTIME_DIR", c.runtime}, {"XDG_CACHE_HOME", cache}},
                                        .display = "unused"});
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_TRUE(std::filesystem::exists(cache + "/pixkit/display")) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(c.runtime)) << c.what << ": made in it";
    }
}

// Root with a user's HOME (sudo -E) makes no folder in it: the user
// could not remove it, and every later program of theirs would fail.
TEST(DisplayFolder, RootMakesNoFolderInAnotherUsersHome) {
    if (geteuid() != 0) GTEST_SKIP() << "a home of another user takes root to make";
    ScratchDir dir;
    const std::string home = dir.Path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    const RunResult r = RunProgram({.program = MonovuePath(),
                                    .args = {"-q", SmallPicture(dir)},
                                    .env = {{"PIXKIT_DISPLAY", ""}, {"PIXKIT_KEYS", "esc"}, {"XDG_RUNTIME_DIR", ""},
                                            {"XDG_CACHE_HOME", ""}, {"HOME", home}},
                                    .display = "unused"});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err, "pixkit: PIXKIT_DISPLAY: no folder of the user's own for the display (set PIXKIT_DISPLAY, "
                     "XDG_RUNTIME_DIR or HOME)\n");
    EXPECT_TRUE(std::filesystem::is_empty(home)) << "made in it";
}

} // namespace
} // namespace pixkit::test
