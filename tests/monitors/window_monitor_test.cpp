// The window monitor as a person uses it, under a private X server: the
// viewers show every mode and the text screen in one window, in the shape
// of a 4:3 screen (the screenshot is pcscreen's picture, sharp and smoothed
// to size, also after the window is resized), take keys typed into the
// window (a keypad key once, whatever Num Lock), keep the monitor's own
// controls to themselves, end on Escape or when the window is closed, and
// end on Ctrl+C as on SIGINT. Sound goes to SDL's dummy audio driver; the
// tone log says what was sounded.
#include <gtest/gtest.h>
#include <pixkit/gif.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#include "close_window.h"
#include "gif_reader.h"
#include "live_support.h"
#include "x_window_test.h"
#include "test_gif.h"
#include "x_keyboard.h"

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

// Where a picture stands in a window.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

// The box [x0, x1) x [y0, y1) around the pixels of a picture that are not
// black.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

Box LitBox(const Picture &picture) {
    Box box{picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != 0) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

// True when the 8 pixels around (x, y) all have its colour: its centre
// keeps that colour through any smoothing of the edges between pixels.
bool AmidItsColour(const Picture &picture, int x, int y) {
    const uint32_t colour = picture.At(x, y);
    for (int j = std::max(0, y - 1); j <= std::min(picture.height - 1, y + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(picture.width - 1, x + 1); ++i)
            if (picture.At(i, j) != colour) return false;
    return true;
}

// The first image of a GIF with its global map, read with pixkit's decoder.
std::optional<Picture> ReadGif(const std::string &path) {
    const GifContents gif = ReadGifFile(path, {.placed = false, .max_images = 1});
    if (!gif.failure.empty() || gif.images.empty() || gif.palette.empty()) return std::nullopt;
    const DecodedImage &image = gif.images[0];
    Picture picture{image.width, image.height, {}};
    for (unsigned char index : image.pixels) {
        const GifColorEntry &c = gif.palette[index];
        picture.pixels.push_back(static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue);
    }
    return picture;
}

class WindowMonitorTest : public XWindowTest {
  protected:
    // Starts a viewer on the window monitor.
    // `through`: a command that runs the viewer, with the viewer's command
    // line after it.
    void Start(const std::string &viewer, const std::vector<std::string> &args,
               std::map<std::string, std::string> env = {}, const std::vector<std::string> &through = {}) {
        env["PIXKIT_DISPLAY"] = dir_.Path("display");
        env["PIXKIT_TONES"] = dir_.Path("tones");
        std::vector<std::string> argv = through;
        argv.push_back(BinaryPath(viewer));
        argv.insert(argv.end(), args.begin(), args.end());
        std::filesystem::remove(dir_.Path("tones")); // a new log for each viewer
        program_.emplace(argv, WindowEnvironment(env), "", dir_.Path("stderr"));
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

    // Starts a viewer and waits for its first drawing: its window, 0 when
    // none shows.
    unsigned long Show(const std::string &viewer, const std::vector<std::string> &args,
                       std::map<std::string, std::string> env = {}, const std::vector<std::string> &through = {}) {
        Start(viewer, args, std::move(env), through);
        AwaitDrawings(1);
        return Window();
    }

    unsigned long Window() { return WindowOf(program_->pid()); }

    std::optional<Picture> Screenshot(unsigned long window) {
        auto bytes = Ppm(window);
        if (!bytes) return std::nullopt;
        return ParsePpm(*bytes);
    }

    std::optional<Picture> ScreenDump() {
        const std::string gif = dir_.Path("screen.gif");
        RunResult r = RunProgram({.program = PcscreenPath(), .args = {gif}, .display = dir_.Path("display")});
        if (r.status != 0) return std::nullopt;
        return ReadGif(gif);
    }

    // Expects `shot` to show `screen` in the shape of a 4:3 screen: the
    // picture, measured from where the lit pixels stand in both, has a width
    // / height of 4:3 within 1 % and is the largest such rectangle in the
    // window, centred, black around; and each screen pixel amid a patch of
    // its colour has that colour in the shot at its centre. Returns the
    // picture's measured place.
    Rect ExpectShownAsA43Screen(const Picture &shot, const Picture &screen) {
        const Box in_shot = LitBox(shot), in_screen = LitBox(screen);
        Rect r;
        if (in_shot.Empty() || in_screen.Empty()) {
            ADD_FAILURE() << "nothing lit in the " << (in_shot.Empty() ? "window" : "screen");
            return r;
        }
        r.width = static_cast<double>(in_shot.x1 - in_shot.x0) * screen.width / (in_screen.x1 - in_screen.x0);
        r.height = static_cast<double>(in_shot.y1 - in_shot.y0) * screen.height / (in_screen.y1 - in_screen.y0);
        r.x = in_shot.x0 - in_screen.x0 * r.width / screen.width;
        r.y = in_shot.y0 - in_screen.y0 * r.height / screen.height;
        const std::string what = std::to_string(screen.width) + " x " + std::to_string(screen.height) + " shown at " +
                                 std::to_string(r.width) + " x " + std::to_string(r.height) + " in a window of " +
                                 std::to_string(shot.width) + " x " + std::to_string(shot.height);
        EXPECT_NEAR(r.width / r.height, 4.0 / 3.0, 4.0 / 3.0 / 100) << what;
        // The largest 4:3 rectangle in the window, centred.
        Rect ideal;
        ideal.height = std::min<double>(shot.height, shot.width * 3.0 / 4.0);
        ideal.width = ideal.height * 4.0 / 3.0;
        ideal.x = (shot.width - ideal.width) / 2;
        ideal.y = (shot.height - ideal.height) / 2;
        EXPECT_NEAR(r.width, ideal.width, ideal.width / 100) << what;
        EXPECT_NEAR(r.height, ideal.height, ideal.height / 100) << what;
        EXPECT_NEAR(r.x, ideal.x, 3) << what;
        EXPECT_NEAR(r.y, ideal.y, 3) << what;
        ExpectSameAtPixelCentres(shot, ideal, screen, what);
        return r;
    }

    // Every screen pixel amid its colour has that colour at its centre in
    // the rectangle `r` of the shot, and the shot is black outside it.
    void ExpectSameAtPixelCentres(const Picture &shot, const Rect &r, const Picture &screen, const std::string &what) {
        int checked = 0, wrong = 0;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x) {
                if (!AmidItsColour(screen, x, y)) continue;
                ++checked;
                const int sx = static_cast<int>(r.x + (x + 0.5) * r.width / screen.width);
                const int sy = static_cast<int>(r.y + (y + 0.5) * r.height / screen.height);
                const bool same =
                    sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height && shot.At(sx, sy) == screen.At(x, y);
                if (!same && ++wrong <= 3) {
                    ADD_FAILURE() << what << ": the centre of screen pixel (" << x << ", " << y << ") at (" << sx
                                  << ", " << sy << ") is not " << std::hex << screen.At(x, y);
                }
            }
        EXPECT_EQ(wrong, 0) << what;
        EXPECT_GT(checked, screen.width * screen.height / 5) << what;
        int lit_outside = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if ((x < r.x - 1 || x >= r.x + r.width + 1 || y < r.y - 1 || y >= r.y + r.height + 1) &&
                    shot.At(x, y) != 0)
                    ++lit_outside;
        EXPECT_EQ(lit_outside, 0) << what;
    }

    ScratchDir dir_;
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
    const unsigned long window = Show("multivue/multivue", {"-q", "-u", "SVGA256.2", gif});
    ASSERT_NE(window, 0u);
    auto shot = Screenshot(window);
    auto screen = ScreenDump();
    ASSERT_TRUE(shot && screen);
    ASSERT_EQ(screen->width, 640);
    ASSERT_EQ(screen->height, 480);
    const Rect place = ExpectShownAsA43Screen(*shot, *screen);
    EXPECT_NEAR(place.width, shot->width, 2) << "the window is 4:3, and 640 x 480 fills it";
    EXPECT_NEAR(place.height, shot->height, 2);

    Key(window, "u"); // zoom in: the picture is drawn again, twice as large
    AwaitDrawings(2);
    auto zoomed = Screenshot(window);
    auto zoomed_screen = ScreenDump();
    ASSERT_TRUE(zoomed && zoomed_screen);
    EXPECT_NE(zoomed->pixels, shot->pixels);
    ExpectShownAsA43Screen(*zoomed, *zoomed_screen);

    // Resized by the person: the largest 4:3 picture that fits (667 x 500
    // here), centred on black.
    OnServer({xdotool_, "windowsize", std::to_string(window), "700", "500"});
    std::optional<Picture> resized;
    WaitUntil(
        [&] {
            resized = Screenshot(window);
            return resized && resized->width == 700 && resized->height == 500 && !LitBox(*resized).Empty();
        },
        10);
    Pause(300);
    resized = Screenshot(window);
    ASSERT_TRUE(resized);
    ASSERT_EQ(resized->width, 700);
    ASSERT_EQ(resized->height, 500);
    const Rect smaller = ExpectShownAsA43Screen(*resized, *zoomed_screen);
    EXPECT_NEAR(smaller.height, 500, 2);
    EXPECT_NEAR(smaller.x, 16.5, 2);

    Key(window, "Escape");
    EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
    EXPECT_EQ(Tones(), "500 10\n2000 200\n2000 200\n");
}

TEST_F(WindowMonitorTest, ClosingTheWindowEndsTheProgramAsEscapeWould) {
    const unsigned long window = Show("multivue/multivue", {"-q", "-u", "SVGA256.2", ColourPicture(dir_)});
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
    const std::string path = dir_.Path("hercules.gif");
    WriteTestGif(path, TwoColourGif(720, 348, [](int32_t x, int32_t y) { return (x / 8 + y / 4) % 2 == 1; }));
    const unsigned long window = Show("monovue/monovue", {"-q", path}, {{"PIXKIT_PHOSPHOR", "amber"}});
    ASSERT_NE(window, 0u);
    auto screen = ScreenDump(); // indices 0 and 1 as black and white
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width, 720);
    ASSERT_EQ(screen->height, 348);
    // Lit pixels in amber, filling the 4:3 window.
    auto expect_phosphor = [&](uint32_t lit) {
        auto shot = Screenshot(window);
        ASSERT_TRUE(shot);
        Picture coloured = *screen;
        for (uint32_t &p : coloured.pixels) p = p ? lit : 0;
        const Rect place = ExpectShownAsA43Screen(*shot, coloured);
        EXPECT_NEAR(place.width, shot->width, 2);
        EXPECT_NEAR(place.height, shot->height, 2);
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

// A picture of the mode's size: a lit frame 4 pixels wide around blocks of
// 12 x 12, every other one black, the others in the colours of the map.
std::string BlockPicture(const ScratchDir &dir, int width, int height, int bits) {
    TestGif gif{.width = width, .height = height, .bits = static_cast<int16_t>(bits)};
    const int colours = 1 << bits;
    gif.palette.push_back({0, 0, 0});
    gif.palette.push_back({255, 255, 255});
    for (int i = 2; i < colours; ++i)
        gif.palette.push_back({static_cast<unsigned char>(i * 53 % 256), static_cast<unsigned char>(255 - i * 29 % 200),
                               static_cast<unsigned char>(i * 97 % 256)});
    TestImage image{.left = 0, .top = 0, .width = width, .height = height};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool frame = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
            const int block = x / 12 + y / 12 * 7;
            image.pixels.push_back(static_cast<unsigned char>(frame ? 1 : block % 2 ? 0 : 1 + block % (colours - 1)));
        }
    gif.images.push_back(image);
    const std::string path = dir.Path("blocks.gif");
    WriteTestGif(path, gif);
    return path;
}

TEST_F(WindowMonitorTest, EveryModeIsShownAsA43ScreenInAWindowOfOneSize) {
    struct Mode {
        const char *name;
        const char *viewer;
        std::vector<std::string> options;
        std::map<std::string, std::string> env;
        int width, height, bits;
    };
    const Mode modes[] = {
        {"Hercules", "monovue/monovue", {"-q"}, {}, 720, 348, 1},
        {"EGA", "multivue/multivue", {"-q"}, {{"PIXKIT_ADAPTER", "ega"}}, 640, 350, 4},
        {"320 x 200", "multivue/multivue", {"-q", "-u", "SVGA256.0"}, {}, 320, 200, 8},
        {"640 x 400", "multivue/multivue", {"-q", "-u", "SVGA256.1"}, {}, 640, 400, 8},
        {"640 x 480", "multivue/multivue", {"-q", "-u", "SVGA256.2"}, {}, 640, 480, 8},
        {"1024 x 768", "multivue/multivue", {"-q", "-u", "SVGA256.4"}, {}, 1024, 768, 8},
    };
    std::optional<std::pair<int, int>> window_size;
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.name);
        std::vector<std::string> args = mode.options;
        args.push_back(BlockPicture(dir_, mode.width, mode.height, mode.bits));
        const unsigned long window = Show(mode.viewer, args, mode.env);
        ASSERT_NE(window, 0u) << program_->Wait(0).value_or(-1) << ReadFile(dir_.Path("stderr"));
        auto shot = Screenshot(window);
        auto screen = ScreenDump();
        ASSERT_TRUE(shot && screen);
        ASSERT_EQ(screen->width, mode.width);
        ASSERT_EQ(screen->height, mode.height);
        const Rect place = ExpectShownAsA43Screen(*shot, *screen);
        std::printf("%-10s %4d x %-4d shown at %.1f x %.1f (%.4f) in a window of %d x %d\n", mode.name, mode.width,
                    mode.height, place.width, place.height, place.width / place.height, shot->width, shot->height);
        if (!window_size) window_size.emplace(shot->width, shot->height);
        EXPECT_EQ(std::make_pair(shot->width, shot->height), *window_size) << "every mode in a window of one size";
        Key(window, "Escape");
        EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
    }
}

// monovue's information screen is the text screen: from Hercules to text
// and back the window keeps its size, and the text screen fills the same
// 4:3 picture (its reverse-video title stands where its cells are).
TEST_F(WindowMonitorTest, TheWindowKeepsItsSizeFromGraphicsToTextAndBack) {
    const unsigned long window = Show("monovue/monovue", {"-q", BlockPicture(dir_, 720, 348, 1)});
    ASSERT_NE(window, 0u);
    auto graphics = Screenshot(window);
    auto screen = ScreenDump();
    ASSERT_TRUE(graphics && screen);
    const Rect place = ExpectShownAsA43Screen(*graphics, *screen);

    Key(window, "s");
    constexpr uint32_t kReverse = 0xAAAAAA; // a monochrome screen's reverse video, in white
    std::optional<Picture> text;
    Box title;
    ASSERT_TRUE(WaitUntil(
        [&] {
            text = Screenshot(window);
            if (!text) return false;
            Picture top = *text;
            for (int y = 0; y < top.height; ++y)
                for (int x = 0; x < top.width; ++x)
                    if (top.At(x, y) != kReverse || y > top.height / 16) // the top row only (the next is blank)
                        top.pixels[static_cast<std::size_t>(y) * top.width + x] = 0;
            title = LitBox(top);
            return !title.Empty();
        },
        10))
        << "no title in reverse video";
    EXPECT_EQ(text->width, graphics->width);
    EXPECT_EQ(text->height, graphics->height);
    const std::string rows = RunProgram({.program = PcscreenPath(), .args = {"--text"},
                                         .display = dir_.Path("display")})
                                 .out;
    const std::size_t column = rows.find("Monovue");
    ASSERT_LT(column, rows.find('\n')) << rows;
    const double cell_width = place.width / 80, cell_height = place.height / 25;
    EXPECT_NEAR(title.x0, place.x + static_cast<double>(column) * cell_width, 2);
    EXPECT_NEAR(title.x1, place.x + static_cast<double>(column + 7) * cell_width, 2);
    EXPECT_NEAR(title.y0, place.y, 2);
    EXPECT_NEAR(title.y1, place.y + cell_height, 2);
    std::printf("text screen: title cells %d..%d x %d..%d in a window of %d x %d\n", title.x0, title.x1, title.y0,
                title.y1, text->width, text->height);

    Key(window, "x"); // any key: back to the picture
    AwaitDrawings(2);
    auto again = Screenshot(window);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width, graphics->width);
    EXPECT_EQ(again->height, graphics->height);
    ExpectShownAsA43Screen(*again, *screen);
    Key(window, "Escape");
    EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
}

// A flat 640 x 480 picture, on which the inspection's cross-hair is the
// only thing drawn.
std::string FlatPicture(const ScratchDir &dir) {
    TestGif gif{.width = 640, .height = 480, .bits = 1, .palette = {{0, 0, 128}, {255, 255, 255}}};
    gif.images.push_back({.left = 0, .top = 0, .width = 640, .height = 480,
                          .pixels = std::vector<unsigned char>(640 * 480, 0)});
    const std::string path = dir.Path("flat.gif");
    WriteTestGif(path, gif);
    return path;
}

// Where the cross-hair stands on the screen: the one column and the one
// row that are mostly not the background's colour.
std::optional<std::pair<int, int>> CrossHair(const Picture &screen) {
    const uint32_t background = screen.At(screen.width - 1, screen.height - 1);
    std::vector<int> columns, rows;
    for (int x = 0; x < screen.width; ++x) {
        int other = 0;
        for (int y = 0; y < screen.height; ++y) other += screen.At(x, y) != background;
        if (other > screen.height * 8 / 10) columns.push_back(x);
    }
    for (int y = 0; y < screen.height; ++y) {
        int other = 0;
        for (int x = 0; x < screen.width; ++x) other += screen.At(x, y) != background;
        if (other > screen.width * 8 / 10) rows.push_back(y);
    }
    if (columns.size() != 1 || rows.size() != 1) return std::nullopt;
    return std::make_pair(columns[0], rows[0]);
}

// Keypad 2 in multivue's inspection: the cursor key Down (one row) with Num
// Lock off, the digit 2 (ten rows) with it on; never both, never neither,
// also when the lock changes while the window has the focus, by its key or
// from another client (SDL does not see that change).
TEST_F(WindowMonitorTest, AKeypadKeyActsOnceWhateverTheNumLockState) {
    enum class Change { None, ByTheKey, ByAnotherClient };
    struct Case {
        const char *what;
        bool locked_at_start;
        Change change; // while the window has the focus: Num Lock toggled
        int rows;
    };
    const Case cases[] = {
        {"Num Lock off", false, Change::None, 1},
        {"Num Lock on", true, Change::None, 10},
        {"Num Lock turned on by its key", false, Change::ByTheKey, 10},
        {"Num Lock turned off by its key", true, Change::ByTheKey, 1},
        {"Num Lock turned on by another client", false, Change::ByAnotherClient, 10},
        {"Num Lock turned off by another client", true, Change::ByAnotherClient, 1},
    };
    const std::string keypad_2 = std::to_string(KeyCode(server_->display(), "KP_Down"));
    const std::string num_lock = std::to_string(KeyCode(server_->display(), "Num_Lock"));
    ASSERT_NE(keypad_2, "0");
    ASSERT_NE(num_lock, "0");
    const std::string gif = FlatPicture(dir_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetNumLock(server_->display(), c.locked_at_start));
        const unsigned long window = Show("multivue/multivue", {"-q", "-u", "SVGA256.2", gif});
        ASSERT_NE(window, 0u);
        Key(window, "c");
        std::optional<std::pair<int, int>> start, now;
        ASSERT_TRUE(WaitUntil(
            [&] {
                auto screen = ScreenDump();
                start = screen ? CrossHair(*screen) : std::nullopt;
                return start.has_value();
            },
            10));
        if (c.change == Change::ByTheKey) Key(window, num_lock);
        if (c.change == Change::ByAnotherClient) {
            ASSERT_TRUE(SetNumLock(server_->display(), !c.locked_at_start));
        }
        Key(window, keypad_2);
        Key(window, "Right"); // one column: every key before it is done when the cross-hair moved across
        ASSERT_TRUE(WaitUntil(
            [&] {
                auto screen = ScreenDump();
                now = screen ? CrossHair(*screen) : std::nullopt;
                return now && now->first == start->first + 1;
            },
            10));
        Pause(200);
        auto screen = ScreenDump();
        ASSERT_TRUE(screen);
        EXPECT_EQ(CrossHair(*screen), std::make_pair(start->first + 1, start->second + c.rows));
        Key(window, "Escape"); // ends the inspection, and the picture is drawn again
        AwaitDrawings(2);      // (a key pressed during a drawing is lost)
        Key(window, "Escape");
        EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
        EXPECT_EQ(CountLines(Tones(), "800 100"), 0) << "no warning tone: " << Tones();
    }
    SetNumLock(server_->display(), false);
}

// Ctrl+C in the window ends the program as the terminal's Ctrl+C does: by
// SIGINT (status 128 + 2), unless the program was started with SIGINT
// ignored, when it does nothing at all (no key, no warning tone).
TEST_F(WindowMonitorTest, CtrlCEndsTheProgramAsSigintDoes) {
    struct Case {
        const char *what;
        std::vector<std::string> through;
        bool ends;
    };
    const Case cases[] = {
        {"started as usual", {}, true},
        {"started with SIGINT ignored", {"/bin/sh", "-c", "trap '' INT; exec \"$@\"", "sh"}, false},
    };
    const std::string gif = ColourPicture(dir_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned long window = Show("multivue/multivue", {"-q", "-u", "SVGA256.2", gif}, {}, c.through);
        ASSERT_NE(window, 0u);
        Key(window, "ctrl+c");
        if (c.ends) {
            EXPECT_EQ(program_->Wait(20), 128 + SIGINT) << ReadFile(dir_.Path("stderr"));
        } else {
            Pause(500);
            EXPECT_TRUE(program_->Running());
            Key(window, "Escape");
            EXPECT_EQ(program_->Wait(20), 0) << ReadFile(dir_.Path("stderr"));
        }
        EXPECT_EQ(Tones(), "500 10\n2000 200\n");
    }
}

// A bare X server (no window manager) and a machine without a sound card,
// as a new user's may be: Alt+Enter makes the window itself cover the
// screen and the picture is laid out for it; the second Alt+Enter gives
// the window back its size, and R draws it again, right each time. The
// title names the program and its file; ALSA's own complaints about the
// missing card are not printed.
TEST_F(WindowMonitorTest, OnABareServerAltEnterCoversTheScreenTheTitleNamesTheFileAndNoSoundIsQuiet) {
    const std::string gif = BlockPicture(dir_, 640, 480, 8);
    // ALSA (SDL's first choice) with a card that is not there.
    const unsigned long window =
        Show("multivue/multivue", {"-q", "-u", "SVGA256.2", gif}, {},
             {FindProgram("env"), "SDL_AUDIODRIVER=alsa", "ALSA_CARD=pixkit-no-such-card"});
    ASSERT_NE(window, 0u) << ReadFile(dir_.Path("stderr"));
    EXPECT_EQ(OnServer({xdotool_, "getwindowname", std::to_string(window)}).value_or(""), "multivue - " + gif + "\n");
    const auto screen = ScreenDump();
    auto first = Screenshot(window);
    ASSERT_TRUE(screen && first);
    const auto shot_of_size = [&](int width, int height) {
        std::optional<Picture> shot;
        WaitUntil([&] { return (shot = Screenshot(window)) && shot->width == width && shot->height == height; }, 10);
        return shot;
    };
    const struct {
        const char *what, *key;
        int width, height;
    } steps[] = {{"Alt+Enter", "alt+Return", 1920, 1200},
                 {"Alt+Enter again", "alt+Return", first->width, first->height},
                 {"R", "r", first->width, first->height}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        Key(window, step.key);
        Pause(500); // the picture drawn for the new size
        const auto shot = shot_of_size(step.width, step.height);
        ASSERT_TRUE(shot && shot->width == step.width && shot->height == step.height)
            << "the window is " << (shot ? shot->width : 0) << " x " << (shot ? shot->height : 0);
        ExpectShownAsA43Screen(*shot, *screen);
    }
    Key(window, "Escape");
    EXPECT_EQ(program_->Wait(20), 0);
    const std::string err = ReadFile(dir_.Path("stderr"));
    EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
}

} // namespace
} // namespace pixkit::test
