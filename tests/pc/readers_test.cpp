// The readers (pcscreen, monosnap) change no display: with none yet they
// show the blank screen a new one has and leave no file behind, and one
// racing a drawer that ends reads the screen the drawer handed back.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "display.h"
#include "display_choice.h"
#include "live_support.h"

namespace pixkit::test {
namespace {

std::string Pcscreen() { return PcscreenPath(); }
std::string Monosnap() { return MonosnapPath(); }

// Every name under a folder, with the folders on the way.
std::set<std::string> Tree(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder));
    return names;
}

// monosnap's dump of a display whose Hercules memory is all `fill` (0: a
// new display's).
std::string DumpOf(uint8_t fill) {
    ScratchDir dir;
    std::string why;
    auto display = pc::SharedDisplay::Open(dir.Path("display"), false, &why);
    if (!display) return why;
    std::memset(display->memory().hercules, fill, pc::kHerculesBytes);
    RunProgram({.program = Monosnap(), .args = {dir.Path("shot.gif")}, .display = dir.Path("display")});
    return ReadFile(dir.Path("shot.gif"));
}

TEST(Readers, WithNoDisplayYetShowABlankScreenAndLeaveNothing) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("run").c_str(), 0700), 0);
    const std::string blank = DumpOf(0);
    const std::string another_version = std::string("PIXKITDS\x07\0\0\0\x20\0\0\0", 16) + std::string(16, 'x');
    struct Case {
        const char *what;
        std::map<std::string, std::string> env;
        std::string path, bytes; // the file there before, if any
    } cases[] = {
        {"no named display", {{"PIXKIT_DISPLAY", dir.Path("named")}}, dir.Path("named"), ""},
        {"an empty file", {{"PIXKIT_DISPLAY", dir.Path("empty")}}, dir.Path("empty"), std::string()},
        {"another version's", {{"PIXKIT_DISPLAY", dir.Path("old")}}, dir.Path("old"), another_version},
        {"no display at the default place", {{"PIXKIT_DISPLAY", ""}, {"XDG_RUNTIME_DIR", dir.Path("run")}},
         dir.Path("run/pixkit/display"), ""},
    };
    for (const Case &c : cases) {
        const bool file_there = c.path != dir.Path("named") && c.path != dir.Path("run/pixkit/display");
        if (file_there) pixkit::test::WriteBytes(c.path, c.bytes);
        const std::set<std::string> before = Tree(dir.Path());
        const RunResult text =
            RunProgram({.program = Pcscreen(), .args = {"--text"}, .env = c.env, .display = "unused"});
        EXPECT_EQ(text.status, 0) << c.what;
        EXPECT_EQ(text.out, std::string(25, '\n')) << c.what;
        EXPECT_EQ(text.err, "pcscreen: there is no display at " + c.path + " yet: its screen is blank\n") << c.what;
        const RunResult snap = RunProgram({.program = Monosnap(), .args = {dir.Path("shot.gif")}, .env = c.env,
                                           .display = "unused"});
        EXPECT_EQ(snap.status, 0) << c.what << ": " << snap.err;
        EXPECT_TRUE(ReadFile(dir.Path("shot.gif")) == blank) << c.what << ": not the blank screen";
        std::filesystem::remove(dir.Path("shot.gif"));
        EXPECT_EQ(Tree(dir.Path()), before) << c.what << ": made or removed";
        if (file_there) {
            EXPECT_TRUE(ReadFile(c.path) == c.bytes) << c.what << ": changed";
        }
    }
}

// A drawer at display.2 ends (its screen handed back to the default
// display, its file removed) while a reader starts: the reader dumps that
// screen, from either file, never a blank one, and makes no display.2.
TEST(Readers, ARaceWithADrawerThatEndsReadsItsScreen) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("run").c_str(), 0700), 0);
    const std::string place = dir.Path("run/pixkit/display");
    std::mt19937 random(20270102);
    const int runs = LiveRuns(5);
    const std::string drawn = DumpOf(0xFF);
    int other = 0, left = 0;
    for (int run = 0; run < runs; ++run) {
        std::string why;
        auto home = pc::SharedDisplay::Open(place, true, &why);
        auto drawer = pc::SharedDisplay::Open(place + ".2", true, &why);
        ASSERT_TRUE(home && drawer && drawer->TakeForDrawing()) << why;
        std::memset(home->memory().hercules, 0x00, pc::kHerculesBytes);
        std::memset(drawer->memory().hercules, 0xFF, pc::kHerculesBytes);
        const std::string shot = dir.Path("shot.gif");
        Process reader({Monosnap(), shot},
                       {{"PIXKIT_MONITOR", "none"}, {"PIXKIT_DISPLAY", ""}, {"XDG_RUNTIME_DIR", dir.Path("run")}});
        Pause(static_cast<int>(random() % 8));
        pc::HandBackDisplay(drawer.get(), home.get());
        drawer.reset();
        home.reset();
        ASSERT_EQ(reader.Wait(10), 0);
        if (ReadFile(shot) != drawn) ++other;
        if (std::filesystem::exists(place + ".2")) ++left;
        std::filesystem::remove(place + ".2");
    }
    EXPECT_EQ(other, 0) << "of " << runs << " dumps are not the drawer's screen";
    EXPECT_EQ(left, 0) << "of " << runs;
}

} // namespace
} // namespace pixkit::test
