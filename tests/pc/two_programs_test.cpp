// Several programs at once on the displays of one place: a program that
// draws while another live program draws on the default display gets a
// display of its own (removed at its end), readers (monosnap, pcscreen)
// take the newest live drawer's display, and a display named with
// PIXKIT_DISPLAY is refused to a second drawer. The other live program is
// this test process, holding the display as a drawing program does; the
// programs are the real ones. (Two viewers at once with live monitors:
// tests/monitors/two_viewers_test.cpp.)
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "display.h"
#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

std::string Drawer() { return BinaryPath("tests/pc/pc_drawer"); }

class TwoProgramsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(mkdir(dir_.Path("run").c_str(), 0700), 0); }

    // Runs a program at the default place (the runtime folder of the test).
    RunResult Run(const std::string &program, std::vector<std::string> args) {
        return RunProgram({.program = program,
                           .args = std::move(args),
                           .env = {{"PIXKIT_DISPLAY", ""}, {"XDG_RUNTIME_DIR", dir_.Path("run")}},
                           .display = "unused",
                           .cwd = dir_.Path()});
    }

    // A display of the default place, taken for drawing as a program that
    // draws takes it, showing `word` at the top of its text screen.
    std::unique_ptr<pc::SharedDisplay> Hold(const std::string &name, const std::string &word) {
        std::string why;
        auto display = pc::SharedDisplay::Open(Place(name), true, &why);
        EXPECT_TRUE(display) << why;
        if (!display) return nullptr;
        EXPECT_TRUE(display->TakeForDrawing());
        for (std::size_t i = 0; i < word.size(); ++i) display->memory().text[0][i].character = word[i];
        return display;
    }

    std::string Place(const std::string &name = "") const { return dir_.Path("run/pixkit/" + name); }
    // The first line of the text screen the readers see.
    std::string TopLine() {
        const std::string text = Run(PcscreenPath(), {"--text"}).out;
        return text.substr(0, text.find('\n'));
    }

    ScratchDir dir_;
};

TEST_F(TwoProgramsTest, ADrawerBesideABusyDefaultDisplayGetsItsOwnAndLeavesTheOtherAlone) {
    auto holder = Hold("display", "first");
    ASSERT_TRUE(holder);
    const auto *bytes = reinterpret_cast<const char *>(&holder->memory());
    const std::string before(bytes, sizeof(pc::DisplayMemory));
    const RunResult drawn = Run(Drawer(), {"9", "2"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(before == std::string(bytes, sizeof(pc::DisplayMemory))) << "the busy display was drawn on";
    EXPECT_EQ(Names(Place()), std::set<std::string>{"display"}) << "its own display is left behind";

    holder.reset(); // that program ends: the next drawer takes the default display
    ASSERT_EQ(Run(Drawer(), {"9", "2"}).status, 0);
    EXPECT_NE(Run(PcscreenPath(), {"--state"}).out.find("driver 9\n"), std::string::npos);
}

TEST_F(TwoProgramsTest, ReadersTakeTheNewestLiveDrawersDisplayElseTheDefault) {
    auto first = Hold("display", "first");
    auto second = Hold("display.2", "second");
    ASSERT_TRUE(first && second);
    // Hercules pictures that tell the two apart in a dump.
    std::memset(first->memory().hercules, 0x00, pc::kHerculesBytes);
    std::memset(second->memory().hercules, 0xFF, pc::kHerculesBytes);
    first->memory().state = second->memory().state = {};
    for (pc::SharedDisplay *display : {first.get(), second.get()}) {
        pc::AdapterState &state = display->memory().state;
        state.memory = pc::Memory::Hercules, state.width = 720, state.height = 348, state.colors = 2;
        state.driver = 7, state.text_mode = 3;
    }
    EXPECT_EQ(TopLine(), "second");
    ASSERT_EQ(Run(MonosnapPath(), {"shot.gif"}).status, 0);
    const std::string newest = ReadFile(dir_.Path("shot.gif"));

    second.reset();
    EXPECT_EQ(TopLine(), "first");
    ASSERT_EQ(Run(MonosnapPath(), {"shot.gif"}).status, 0);
    EXPECT_NE(ReadFile(dir_.Path("shot.gif")), newest) << "monosnap read the ended program's display";

    first.reset(); // no one draws: the default display
    EXPECT_EQ(TopLine(), "first");
}

TEST_F(TwoProgramsTest, ADisplayNamedWithPixkitDisplayIsRefusedToASecondDrawer) {
    const std::string named = dir_.Path("named");
    std::string why;
    auto holder = pc::SharedDisplay::Open(named, false, &why);
    ASSERT_TRUE(holder && holder->TakeForDrawing()) << why;
    WriteTestGif(dir_.Path("small.gif"), TwoColourGif(8, 8, [](int32_t, int32_t) { return true; }));
    const std::pair<std::string, std::vector<std::string>> drawers[] = {
        {Drawer(), {"9", "2"}}, {MonovuePath(), {"-q", dir_.Path("small.gif")}}};
    for (const auto &[program, args] : drawers) {
        const RunResult refused = RunProgram({.program = program, .args = args, .display = named});
        EXPECT_EQ(refused.status, 253) << program;
        EXPECT_EQ(refused.err, "pixkit: PIXKIT_DISPLAY: " + named + " is in use: another program draws on it (process " +
                                   std::to_string(getpid()) + "); give this one a display of its own\n")
            << program;
    }
    EXPECT_EQ(holder->memory().state.graphics, 0u);
    // Readers read it all the same.
    EXPECT_EQ(RunProgram({.program = PcscreenPath(), .args = {"--state"}, .display = named}).status, 0);
    EXPECT_EQ(RunProgram({.program = MonosnapPath(), .args = {dir_.Path("x.gif")}, .display = named}).status, 0);
    holder.reset();
    EXPECT_EQ(RunProgram({.program = Drawer(), .args = {"9", "2"}, .display = named}).status, 0);
}

} // namespace
} // namespace pixkit::test
