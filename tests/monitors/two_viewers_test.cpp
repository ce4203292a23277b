// Two viewers at once on the display's default place, as a user runs them:
// monovue on Hercules and multivue on VGA.
// - Each in its own terminal (a private tmux each): each shows its own
//   picture and neither disturbs the other; pcscreen reads the newest live
//   one's display; the display beside the default one is gone when its
//   program ends; and once both have ended the default display holds the
//   screen of the one that ended last, also when a signal ended it.
// - Each in its own window on one private X server: the first one's window
//   keeps its picture (its mode is not switched, it does not go black)
//   while the second draws, and a redraw (r) still shows its own picture.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "live_support.h"
#include "x_window_test.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

// monovue's stripes (stripes.gif, Hercules) and multivue's 16 colour
// bands (bands.gif, VGA) in `dir`.
void WritePictures(const ScratchDir &dir) {
    WriteTestGif(dir.Path("stripes.gif"), TwoColourGif(720, 348, [](int32_t x, int32_t) { return x / 60 % 2 == 1; }));
    TestGif bands{.width = 640, .height = 480, .bits = 4};
    for (int i = 0; i < 16; ++i)
        bands.palette.push_back({static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 16), 0});
    TestImage band{.left = 0, .top = 0, .width = 640, .height = 480};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) band.pixels.push_back(static_cast<unsigned char>(y / 30));
    bands.images.push_back(band);
    WriteTestGif(dir.Path("bands.gif"), bands);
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
        WritePictures(dir_);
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
        return AwaitSteady(
            [&] {
                Pause(200);
                return session.Screen(true);
            },
            HasSymbols, 30);
    }

    static bool Ended(TmuxSession &session, const std::string &status) {
        return WaitUntil([&] { return session.Screen().find(status) != std::string::npos; }, 30);
    }

    // What pcscreen --state finds at the default place.
    std::string State() {
        return Capture({PcscreenPath(), "--state"},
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

// ------------------------------------------------------------ in windows

class TwoWindowsTest : public XWindowTest {
  protected:
    void SetUp() override {
        XWindowTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(mkdir(dir_.Path("run").c_str(), 0700), 0);
    }

    // A viewer on the window monitor at the default place; its tones in
    // `name`.tones.
    std::unique_ptr<Process> Start(const std::string &viewer, const std::vector<std::string> &args,
                                   const std::string &name) {
        std::vector<std::string> argv{BinaryPath(viewer)};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Process>(argv,
                                         WindowEnvironment({{"XDG_RUNTIME_DIR", dir_.Path("run")},
                                                            {"PIXKIT_TONES", dir_.Path(name + ".tones")}}),
                                         "", dir_.Path(name + ".stderr"));
    }

    // Waits for the `count`th completion tone of `name` (a drawing is over).
    bool Drawn(const std::string &name, int count) {
        return WaitUntil([&] { return CountLines(ReadFile(dir_.Path(name + ".tones")), "2000 200") >= count; }, 30);
    }

    // The window's picture as a PPM, once it has stopped changing.
    std::string Shot(unsigned long window) {
        return AwaitSteady(
            [&] {
                Pause(200);
                return Ppm(window).value_or("");
            },
            [](const std::string &shot) { return !shot.empty(); }, 20);
    }

    ScratchDir dir_;
};

// True when some pixel of a binary PPM is not black.
bool Lit(const std::string &ppm) {
    std::size_t at = 0;
    for (int fields = 0; fields < 4 && at < ppm.size(); ++at) // P6, width, height, maximum
        if (ppm[at] == ' ' || ppm[at] == '\n') ++fields;
    return ppm.find_first_not_of('\0', at) != std::string::npos;
}

TEST_F(TwoWindowsTest, TheFirstWindowKeepsItsPictureWhileTheSecondDraws) {
    WritePictures(dir_);

    auto first = Start("monovue/monovue", {"-q", dir_.Path("stripes.gif")}, "first");
    ASSERT_TRUE(Drawn("first", 1)) << ReadFile(dir_.Path("first.stderr"));
    const unsigned long first_window = WindowOf(first->pid());
    ASSERT_NE(first_window, 0u);
    const std::string first_shows = Shot(first_window);
    ASSERT_TRUE(Lit(first_shows));

    auto second = Start("multivue/multivue", {"-q", dir_.Path("bands.gif")}, "second");
    const unsigned long second_window = WindowOf(second->pid());
    ASSERT_NE(second_window, 0u);
    const std::string second_shows = Shot(second_window);
    EXPECT_TRUE(Lit(second_shows));
    EXPECT_NE(second_shows, first_shows);
    // Out of the first one's way (there is no window manager to place
    // them): a covered part of a window cannot be read back.
    OnServer({xdotool_, "windowmove", std::to_string(second_window), "1900", "1180"});
    EXPECT_TRUE(Shot(first_window) == first_shows) << "the first window changed";
    Key(first_window, "r"); // drawn again: its own picture
    ASSERT_TRUE(Drawn("first", 2));
    EXPECT_TRUE(Shot(first_window) == first_shows) << "the first window's redraw is not its picture";

    Key(second_window, "Escape");
    EXPECT_EQ(second->Wait(20), 0) << ReadFile(dir_.Path("second.stderr"));
    Key(first_window, "Escape");
    EXPECT_EQ(first->Wait(20), 0) << ReadFile(dir_.Path("first.stderr"));
}

} // namespace
} // namespace pixkit::test
