// The window monitor as a person uses it, under a private X server: the
// viewers show the picture in a window scaled by whole factors (the
// screenshot is pcscreen's picture scaled, also after the window is
// resized), take keys typed into the
// window, keep the monitor's own controls to themselves, and end on Escape
// or when the window is closed. Sound goes to SDL's dummy audio driver; the
// tone log says what was sounded.
#include <gtest/gtest.h>
#include <pixkit/gif.h>

#include <optional>
#include <sstream>

#include "close_window.h"
#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

// An RGB picture.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB

    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A binary PPM (what ImageMagick writes for ppm:-).
std::optional<Picture> ParsePpm(const std::string &bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) return std::nullopt;
    in.get();
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    if (bytes.size() < start + static_cast<std::size_t>(width) * height * 3) return std::nullopt;
    Picture picture{width, height, {}};
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + start + 3 * i);
        picture.pixels.push_back(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
    }
    return picture;
}

// The first image of a GIF with its global map, read with pixkit's decoder.
std::optional<Picture> ReadGif(const std::string &path) {
    GifFileInfo *gif = DGifOpenFileName(path.c_str());
    if (!gif) return std::nullopt;
    std::optional<Picture> result;
    GifRecordKind kind = RECORD_UNDEFINED;
    while (DGifGetRecordType(gif, &kind) && kind == RECORD_EXTENSION) {
        int16_t code = 0;
        unsigned char *block = nullptr;
        if (!DGifGetExtension(gif, &code, &block)) break;
        while (block && DGifGetExtensionNext(gif, &block)) {
        }
    }
    if (kind == RECORD_IMAGE_DESC && DGifGetImageDesc(gif) && gif->ScreenColorMap) {
        Picture picture{gif->ImageWidth, gif->ImageHeight, {}};
        std::vector<unsigned char> row(static_cast<std::size_t>(picture.width));
        bool ok = true;
        for (int y = 0; y < picture.height && ok; ++y) {
            ok = DGifGetLine(gif, row.data(), picture.width) != 0;
            for (unsigned char index : row) {
                const GifColorEntry &c = gif->ScreenColorMap[index];
                picture.pixels.push_back(static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue);
            }
        }
        if (ok) result = std::move(picture);
    }
    DGifCloseFile(gif);
    return result;
}

class WindowMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xdotool_ = FindProgram("xdotool");
        import_ = FindProgram("import");
        if (FindProgram("Xvfb").empty() || xdotool_.empty() || import_.empty())
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
        server_.emplace();
        if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
    }

    // Starts a viewer on the window monitor.
    void Start(const std::string &viewer, const std::vector<std::string> &args,
               std::map<std::string, std::string> env = {}) {
        env["DISPLAY"] = server_->display();
        env["WAYLAND_DISPLAY"] = "";
        env["PIXKIT_MONITOR"] = "window";
        env["PIXKIT_DISPLAY"] = dir_.Path("display");
        env["PIXKIT_TONES"] = dir_.Path("tones");
        env["SDL_AUDIODRIVER"] = "dummy";
        env["SDL_VIDEODRIVER"] = "";
        // The X and SDL libraries keep some memory until the very end.
        env["ASAN_OPTIONS"] = "detect_leaks=0";
        std::vector<std::string> argv{BinaryPath(viewer)};
        argv.insert(argv.end(), args.begin(), args.end());
        program_.emplace(argv, env, "", dir_.Path("stderr"));
        ASSERT_TRUE(program_->started());
    }

    std::string Tones() { return ReadFile(dir_.Path("tones")); }

    // Waits until the viewer has sounded `count` completion tones (a drawing
    // is over).
    void AwaitDrawings(int count) {
        ASSERT_TRUE(WaitUntil([&] { return CountLines(Tones(), "2000 200") >= count || !program_->Running(); }, 30))
            << "tones: " << Tones();
        ASSERT_GE(CountLines(Tones(), "2000 200"), count) << ReadFile(dir_.Path("stderr"));
    }

    unsigned long Window() {
        std::string id;
        WaitUntil(
            [&] {
                id = Capture({xdotool_, "search", "--onlyvisible", "--pid", std::to_string(program_->pid())},
                             {{"DISPLAY", server_->display()}})
                         .value_or("");
                return !id.empty();
            },
            20);
        return std::strtoul(id.c_str(), nullptr, 10);
    }

    void Key(unsigned long window, const std::string &key) {
        Capture({xdotool_, "key", "--window", std::to_string(window), key}, {{"DISPLAY", server_->display()}});
    }

    std::optional<Picture> Screenshot(unsigned long window) {
        auto bytes = Capture({import_, "-window", std::to_string(window), "-depth", "8", "ppm:-"}, {{"DISPLAY", server_->display()}});
        if (!bytes) return std::nullopt;
        return ParsePpm(*bytes);
    }

    std::optional<Picture> ScreenDump() {
        const std::string gif = dir_.Path("screen.gif");
        RunResult r = RunProgram({.program = BinaryPath("pc/pcscreen"), .args = {gif}, .display = dir_.Path("display")});
        if (r.status != 0) return std::nullopt;
        return ReadGif(gif);
    }

    // Expects the screenshot to be the screen dump scaled by whole factors
    // (fx, fy); returns them.
    std::pair<int, int> ExpectScaledCopy(const Picture &shot, const Picture &screen) {
        const int fx = shot.width / screen.width, fy = shot.height / screen.height;
        EXPECT_GE(fx, 1);
        EXPECT_GE(fy, 1);
        EXPECT_EQ(shot.width, fx * screen.width);
        EXPECT_EQ(shot.height, fy * screen.height);
        if (fx < 1 || fy < 1 || shot.width != fx * screen.width || shot.height != fy * screen.height) return {fx, fy};
        int wrong = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (shot.At(x, y) != screen.At(x / fx, y / fy) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << shot.At(x, y)
                                  << ", the screen has " << screen.At(x / fx, y / fy);
        EXPECT_EQ(wrong, 0);
        return {fx, fy};
    }

    ScratchDir dir_;
    std::string xdotool_, import_;
    std::optional<XServer> server_;
    std::optional<Process> program_;
};

// A 320 x 200 picture of 256 colours: every index in bands and blocks.
std::string ColourPicture(const ScratchDir &dir) {
    TestGif gif{.width = 320, .height = 200, .bits = 8};
    for (int i = 0; i < 256; ++i)
        gif.palette.push_back({static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                               static_cast<unsigned char>(i * 7 % 256)});
    TestImage image{.left = 0, .top = 0, .width = 320, .height = 200};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image.pixels.push_back(static_cast<unsigned char>((x / 5 + y / 10 * 64) % 256));
    gif.images.push_back(image);
    const std::string path = dir.Path("colours.gif");
    WriteTestGif(path, gif);
    return path;
}

TEST_F(WindowMonitorTest, MultivueShowsTheScreenScaledTakesKeysAndEndsOnEscape) {
    const std::string gif = ColourPicture(dir_);
    Start("multivue/multivue", {"-q", "-u", "SVGA256.2", gif});
    AwaitDrawings(1);
    const unsigned long window = Window();
    ASSERT_NE(window, 0u);
    auto shot = Screenshot(window);
    auto screen = ScreenDump();
    ASSERT_TRUE(shot && screen);
    ASSERT_EQ(screen->width, 640);
    ASSERT_EQ(screen->height, 480);
    auto [fx, fy] = ExpectScaledCopy(*shot, *screen);
    EXPECT_EQ(fx, fy) << "640 x 480 has square pixels";

    Key(window, "u"); // zoom in: the picture is drawn again, twice as large
    AwaitDrawings(2);
    auto zoomed = Screenshot(window);
    auto zoomed_screen = ScreenDump();
    ASSERT_TRUE(zoomed && zoomed_screen);
    EXPECT_NE(zoomed->pixels, shot->pixels);
    ExpectScaledCopy(*zoomed, *zoomed_screen);

    // Resized by the person: the largest whole factor that fits (1 here),
    // centred on black.
    Capture({xdotool_, "windowsize", std::to_string(window), "700", "500"}, {{"DISPLAY", server_->display()}});
    std::optional<Picture> resized;
    WaitUntil(
        [&] {
            resized = Screenshot(window);
            return resized && resized->width == 700 && resized->height == 500 && resized->At(30, 10) != 0;
        },
        10);
    ASSERT_TRUE(resized);
    ASSERT_EQ(resized->width, 700);
    int wrong = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 700; ++x) {
            const bool inside = x >= 30 && x < 670 && y >= 10 && y < 490;
            if (resized->At(x, y) != (inside ? zoomed_screen->At(x - 30, y - 10) : 0u)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    Key(window, "Escape");
    EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
    EXPECT_EQ(Tones(), "500 10\n2000 200\n2000 200\n");
}

TEST_F(WindowMonitorTest, ClosingTheWindowEndsTheProgramAsEscapeWould) {
    Start("multivue/multivue", {"-q", "-u", "SVGA256.2", ColourPicture(dir_)});
    AwaitDrawings(1);
    const unsigned long window = Window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(CloseWindow(server_->display(), window));
    EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
    EXPECT_EQ(Tones(), "500 10\n2000 200\n");
}

// The outside world ends a viewer while it draws a large screen: the
// server killed, or the window destroyed by another client, at a random
// moment after the first drawing. With `scripted`, the viewer keeps
// zooming in and out by its key script; else a zoom typed into the window
// starts one more drawing (a closed window ends only a run without a
// script).
class WindowLossTest : public WindowMonitorTest {
  protected:
    struct Ending {
        int status = -1;
        double seconds = 0; // from the loss to the end
    };

    Ending Run(const std::function<void(unsigned long window)> &lose, unsigned seed, bool scripted) {
        std::map<std::string, std::string> env;
        if (scripted) {
            for (int i = 0; i < 400; ++i) env["PIXKIT_KEYS"] += "u d ";
        }
        Start("multivue/multivue", {"-q", "-u", "SVGA256.4", ColourPicture(dir_)}, env);
        const unsigned long window = Window();
        EXPECT_NE(window, 0u);
        AwaitDrawings(1);
        if (!scripted) Key(window, "u");
        Pause(static_cast<int>(seed % 300));
        const auto lost = std::chrono::steady_clock::now();
        lose(window);
        Ending ending;
        ending.status = program_->Wait(10).value_or(-1);
        ending.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lost).count();
        return ending;
    }
};

TEST_F(WindowLossTest, AServerKilledMidDrawEndsTheViewerPromptlyWithAMessageAnd253) {
    const int runs = LiveRuns(3);
    double slowest = 0;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) server_.emplace();
        ASSERT_FALSE(server_->display().empty());
        const Ending ending =
            Run([&](unsigned long) { server_->Kill(); }, static_cast<unsigned>(run) * 97 + 13, true);
        const std::string err = ReadFile(dir_.Path("stderr"));
        EXPECT_EQ(ending.status, 253) << "run " << run << ": " << err;
        EXPECT_LT(ending.seconds, 2.0) << "run " << run;
        EXPECT_NE(err.find("pixkit: PIXKIT_MONITOR=window: the display server went away"), std::string::npos) << err;
        slowest = std::max(slowest, ending.seconds);
    }
    std::printf("server killed mid-draw: %d runs, slowest end %.2f s\n", runs, slowest);
}

TEST_F(WindowLossTest, AWindowDestroyedByAnotherClientActsAsAClosedOne) {
    const int runs = LiveRuns(3);
    for (int run = 0; run < runs; ++run) {
        const Ending ending = Run([&](unsigned long window) { DestroyWindow(server_->display(), window); },
                                  static_cast<unsigned>(run) * 89 + 7, false);
        const std::string err = ReadFile(dir_.Path("stderr"));
        EXPECT_EQ(ending.status, 0) << "run " << run << ": " << err;
        EXPECT_EQ(err, "") << "run " << run;
        EXPECT_LT(ending.seconds, 2.0) << "run " << run;
    }
    std::printf("window destroyed by another client: %d runs\n", runs);
}

TEST_F(WindowMonitorTest, HerculesInThePhosphorColourWhichF11CyclesWithoutTheProgramSeeingIt) {
    TestGif gif{.width = 720, .height = 348, .bits = 1, .palette = {{0, 0, 0}, {255, 255, 255}}};
    TestImage image{.left = 0, .top = 0, .width = 720, .height = 348};
    for (int y = 0; y < 348; ++y)
        for (int x = 0; x < 720; ++x) image.pixels.push_back(static_cast<unsigned char>((x / 8 + y / 4) % 2));
    gif.images.push_back(image);
    const std::string path = dir_.Path("hercules.gif");
    WriteTestGif(path, gif);
    Start("monovue/monovue", {"-q", path}, {{"PIXKIT_PHOSPHOR", "amber"}});
    AwaitDrawings(1);
    const unsigned long window = Window();
    ASSERT_NE(window, 0u);
    auto screen = ScreenDump(); // indices 0 and 1 as black and white
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width, 720);
    ASSERT_EQ(screen->height, 348);
    // Lit pixels in amber, whole factors at 4:3 (2 x 3 on this screen).
    auto expect_phosphor = [&](uint32_t lit) {
        auto shot = Screenshot(window);
        ASSERT_TRUE(shot);
        Picture coloured = *screen;
        for (uint32_t &p : coloured.pixels) p = p ? lit : 0;
        auto [fx, fy] = ExpectScaledCopy(*shot, coloured);
        EXPECT_EQ(fx, 2);
        EXPECT_EQ(fy, 3);
    };
    expect_phosphor(0xFFB000);
    Key(window, "F11"); // amber -> white
    Pause(500);
    expect_phosphor(0xFFFFFF);
    Key(window, "F11"); // white -> green
    Pause(500);
    expect_phosphor(0x33FF33);
    // The program saw nothing of it: no new drawing, no warning tones.
    EXPECT_EQ(Tones(), "500 10\n2000 200\n");
    Key(window, "Escape");
    EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
}

} // namespace
} // namespace pixkit::test
