// Two viewers at once, each in its own terminal (a private tmux each), on
// the display's default place as a user runs them: each shows its own
// picture and neither disturbs the other; pcscreen reads the newest live
// one's display; the display beside the default one is gone when its
// program ends; and once both have ended the default display holds the
// screen of the one that ended last, also when a signal ended it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

// A symbol of a picture (U+2580 to U+259F: blocks, halves, quadrants).
bool HasSymbols(const std::string &screen) {
    for (std::size_t at = screen.find("\xe2\x96"); at != std::string::npos; at = screen.find("\xe2\x96", at + 1))
        if (at + 2 < screen.size() && static_cast<unsigned char>(screen[at + 2]) >= 0x80 &&
            static_cast<unsigned char>(screen[at + 2]) <= 0x9f)
            return true;
    return false;
}

struct EndingOrder {
    const char *label;
    bool hercules_ends_first;
    const char *last_key;    // how the last one ends: Escape, or Ctrl+C (SIGINT)
    const char *last_status;
    const char *driver_left; // what the default display holds at the end
};

std::ostream &operator<<(std::ostream &out, const EndingOrder &o) { return out << o.label; }

class TwoViewersTest : public ::testing::TestWithParam<EndingOrder> {
  protected:
    void SetUp() override {
        if (FindProgram("tmux").empty()) GTEST_SKIP() << "needs tmux";
        ASSERT_EQ(mkdir(dir_.Path("run").c_str(), 0700), 0);
        // monovue: stripes on Hercules; multivue: 16 colour bands on VGA.
        TestGif stripes{.width = 720, .height = 348, .bits = 1, .palette = {{0, 0, 0}, {255, 255, 255}}};
        TestImage image{.left = 0, .top = 0, .width = 720, .height = 348};
        for (int y = 0; y < 348; ++y)
            for (int x = 0; x < 720; ++x) image.pixels.push_back(static_cast<unsigned char>(x / 60 % 2));
        stripes.images.push_back(image);
        WriteTestGif(dir_.Path("stripes.gif"), stripes);
        TestGif bands{.width = 640, .height = 480, .bits = 4};
        for (int i = 0; i < 16; ++i)
            bands.palette.push_back({static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 16), 0});
        TestImage band{.left = 0, .top = 0, .width = 640, .height = 480};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) band.pixels.push_back(static_cast<unsigned char>(y / 30));
        bands.images.push_back(band);
        WriteTestGif(dir_.Path("bands.gif"), bands);
    }

    // A viewer on the terminal monitor in a tmux of its own; the pane says
    // "status N" when it ends.
    std::unique_ptr<TmuxSession> Start(const std::string &viewer, const std::string &picture) {
        const std::string command = "trap : INT; env XDG_RUNTIME_DIR=" + dir_.Path("run") +
                                    " PIXKIT_MONITOR=terminal PIXKIT_SOUND=off SDL_AUDIODRIVER=dummy"
                                    " ASAN_OPTIONS=detect_leaks=0 " +
                                    BinaryPath(viewer) + " -q " + dir_.Path(picture) +
                                    "; echo status $?; exec sleep 600";
        auto session = std::make_unique<TmuxSession>(command, 80, 24);
        EXPECT_TRUE(session->started());
        return session;
    }

    // The pane once it shows a picture that has stopped changing.
    static std::string Drawn(TmuxSession &session) {
        std::string screen, last;
        WaitUntil(
            [&] {
                last = screen;
                Pause(200);
                screen = session.Screen(true);
                return HasSymbols(screen) && screen == last;
            },
            30);
        return screen;
    }

    static bool Ended(TmuxSession &session, const std::string &status) {
        return WaitUntil([&] { return session.Screen().find(status) != std::string::npos; }, 30);
    }

    // What pcscreen --state finds at the default place.
    std::string State() {
        return Capture({BinaryPath("pc/pcscreen"), "--state"},
                       {{"XDG_RUNTIME_DIR", dir_.Path("run")}, {"ASAN_OPTIONS", "detect_leaks=0"}})
            .value_or("");
    }

    std::set<std::string> Displays() {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir_.Path("run/pixkit")))
            names.insert(entry.path().filename());
        return names;
    }

    ScratchDir dir_;
};

TEST_P(TwoViewersTest, EachShowsItsOwnPictureAndTheLastToEndLeavesItsScreen) {
    auto hercules = Start("monovue/monovue", "stripes.gif");
    const std::string hercules_shows = Drawn(*hercules);
    ASSERT_TRUE(HasSymbols(hercules_shows)) << hercules_shows;
    EXPECT_NE(State().find("driver 7\n"), std::string::npos) << State();

    auto vga = Start("multivue/multivue", "bands.gif");
    const std::string vga_shows = Drawn(*vga);
    ASSERT_TRUE(HasSymbols(vga_shows)) << vga_shows;
    EXPECT_NE(vga_shows, hercules_shows);
    // The newest program's display for the readers; the first one's
    // picture as it was.
    EXPECT_NE(State().find("driver 9\ngraphmode 2\n"), std::string::npos) << State();
    EXPECT_EQ(Displays(), (std::set<std::string>{"display", "display.2"}));
    EXPECT_EQ(Drawn(*hercules), hercules_shows);

    TmuxSession &first = GetParam().hercules_ends_first ? *hercules : *vga;
    TmuxSession &last = GetParam().hercules_ends_first ? *vga : *hercules;
    const std::string &last_shows = GetParam().hercules_ends_first ? vga_shows : hercules_shows;
    first.Keys({"Escape"});
    ASSERT_TRUE(Ended(first, "status 0")) << first.Screen();
    EXPECT_EQ(Drawn(last), last_shows) << "the program still running was disturbed";
    EXPECT_NE(State().find(GetParam().hercules_ends_first ? "driver 9\n" : "driver 7\n"), std::string::npos)
        << State();

    last.Keys({GetParam().last_key});
    ASSERT_TRUE(Ended(last, GetParam().last_status)) << last.Screen();
    const std::string state = State();
    EXPECT_NE(state.find(std::string("driver ") + GetParam().driver_left + "\n"), std::string::npos) << state;
    EXPECT_EQ(Displays(), std::set<std::string>{"display"}) << "a display is left beside the default one";
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoViewersTest,
                         ::testing::Values(EndingOrder{"TheSecondEndsFirst", false, "Escape", "status 0", "7"},
                                           EndingOrder{"TheFirstEndsFirst", true, "Escape", "status 0", "9"},
                                           EndingOrder{"TheSecondEndsLastByCtrlC", true, "C-c", "status 130", "9"}),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
} // namespace pixkit::test
