// Running multivue as a user does, on a virtual PC of its own, and reading
// back what it left: the screen (through pcscreen), the adapter state, the
// tone log.
//
//   Session s;
//   RunResult r = s.Run({"-q", gif}, "c right x !esc");
//   Screen screen = s.ReadScreen();      // colour indices and palette
//   EXPECT_EQ(s.Tones(), "500 10\n2000 200\n");
#pragma once

#include <gtest/gtest.h>
#include <pc/graphics.h>
#include <pixkit/getarg.h>
#include <pixkit/gif.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_gif.h"

namespace multivue::test {

using pixkit::test::BinaryPath;
using pixkit::test::ReadFile;
using pixkit::test::RunOptions;
using pixkit::test::RunProgram;
using pixkit::test::RunResult;
using pixkit::test::ScratchDir;
using pixkit::test::TestGif;
using pixkit::test::TestImage;

inline constexpr const char kControl[] =
    "Multivue q%- d%-BGI|Directory!s u%-UserBGIDrv.Mode!s z%-ZoomFactor!d b%- h%- GifFile!*s";

// The graphics screen as pcscreen saves it: one colour index per pixel and
// the palette scaled to 8 bits.
struct Screen {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;
    std::vector<GifColorEntry> palette;
    unsigned char At(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    unsigned char &At(int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads a one-image GIF of the size of its screen through pixkit's decoder.
inline Screen ReadGifScreen(const std::string &path) {
    Screen screen;
    GifFileInfo *gif = DGifOpenFileName(path.c_str());
    if (gif == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return screen;
    }
    screen.width = gif->ScreenWidth;
    screen.height = gif->ScreenHeight;
    screen.pixels.assign(static_cast<std::size_t>(screen.width) * screen.height, 0);
    if (gif->ScreenColorMap)
        screen.palette.assign(gif->ScreenColorMap, gif->ScreenColorMap + (1 << gif->ScreenBitsPerPixel));
    GifRecordKind kind = RECORD_UNDEFINED;
    EXPECT_EQ(DGifGetRecordType(gif, &kind), 1);
    EXPECT_EQ(kind, RECORD_IMAGE_DESC);
    EXPECT_EQ(DGifGetImageDesc(gif), 1);
    for (int32_t y = 0; y < screen.height; ++y)
        EXPECT_EQ(DGifGetLine(gif, &screen.At(0, y), screen.width), 1);
    DGifCloseFile(gif);
    return screen;
}

// The usage line the parser prints for the program's control string.
inline std::string ExpectedUsage() {
    ScratchDir dir;
    const std::string path = dir.Path("usage");
    std::fflush(stderr);
    const int saved = dup(2);
    FILE *out = std::fopen(path.c_str(), "w");
    dup2(fileno(out), 2);
    GAPrintHowTo(kControl);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(out);
    return ReadFile(path);
}

// One virtual PC (display, tone log) for the runs of one test.
class Session {
  public:
    std::string Path(const std::string &name = "") const { return dir_.Path(name); }

    // Runs multivue with `args`, the key script `keys` (none when empty)
    // and further PIXKIT_* settings.
    RunResult Run(const std::vector<std::string> &args, const std::string &keys = "",
                  std::map<std::string, std::string> env = {}, const std::string &stdin_file = "",
                  const std::string &cwd = "") {
        env["PIXKIT_TONES"] = Path("tones");
        if (!keys.empty()) env["PIXKIT_KEYS"] = keys;
        return RunProgram({.program = BinaryPath("multivue/multivue"),
                           .args = args,
                           .env = env,
                           .display = Path("display"),
                           .stdin_file = stdin_file,
                           .cwd = cwd});
    }

    // pcscreen --state as name -> value.
    std::map<std::string, std::string> State() const {
        RunResult r = RunProgram(
            {.program = BinaryPath("tools/pcscreen/pcscreen"), .args = {"--state"}, .display = dir_.Path("display")});
        EXPECT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> state;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const auto blank = line.find(' ');
            if (blank != std::string::npos) state[line.substr(0, blank)] = line.substr(blank + 1);
        }
        return state;
    }

    // The graphics screen the last run left.
    Screen ReadScreen() const {
        const std::string shot = dir_.Path("screen.gif");
        RunResult r =
            RunProgram({.program = BinaryPath("tools/pcscreen/pcscreen"), .args = {shot}, .display = dir_.Path("display")});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadGifScreen(shot);
    }

    // Everything the tone log holds.
    std::string Tones() const { return ReadFile(dir_.Path("tones")); }

    // Writes a test GIF into the session's folder and returns its path.
    std::string Gif(const TestGif &gif, const std::string &name = "picture.gif") const {
        const std::string path = Path(name);
        pixkit::test::WriteTestGif(path, gif);
        return path;
    }

  private:
    ScratchDir dir_;
};

// The 8 x 8 cells of a text as the graphics kernel draws it: bit (x, y) of
// the result is set where outtextxy sets a pixel. Drawn once in this
// process on a display of its own.
class TextGlyphs {
  public:
    static bool Set(const std::string &text, int x, int y) { return Get().Render(text)[y * 8 * text.size() + x]; }

  private:
    static TextGlyphs &Get() {
        static TextGlyphs glyphs;
        return glyphs;
    }
    TextGlyphs() {
        setenv("PIXKIT_MONITOR", "none", 1);
        setenv("PIXKIT_DISPLAY", dir_.Path("display").c_str(), 1);
        int driver = VGA, mode = VGAHI;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grOk);
    }
    const std::vector<bool> &Render(const std::string &text) {
        auto found = cache_.find(text);
        if (found != cache_.end()) return found->second;
        cleardevice();
        setcolor(15);
        outtextxy(0, 0, text.c_str());
        const int width = 8 * static_cast<int>(text.size());
        std::vector<bool> bits(static_cast<std::size_t>(width) * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < width; ++x) bits[static_cast<std::size_t>(y) * width + x] = getpixel(x, y) != 0;
        return cache_.emplace(text, std::move(bits)).first->second;
    }
    ScratchDir dir_;
    std::map<std::string, std::vector<bool>> cache_;
};

// What a text line of the program leaves on the screen: a box from (0, y)
// to (8 * length + 2, y + 10) in `back`, the text at (1, y + 1) in `fore`.
inline void PaintTextLine(Screen &screen, const std::string &text, int32_t top, int fore, int back) {
    const int32_t right = 8 * static_cast<int32_t>(text.size()) + 2;
    for (int32_t y = top; y <= top + 10 && y < screen.height; ++y)
        for (int32_t x = 0; x <= right && x < screen.width; ++x) {
            const int32_t gx = x - 1, gy = y - top - 1;
            const bool lit = gx >= 0 && gy >= 0 && gx < 8 * static_cast<int32_t>(text.size()) && gy < 8 &&
                             TextGlyphs::Set(text, gx, gy);
            screen.At(x, y) = static_cast<unsigned char>(lit ? fore : back);
        }
}

// The first pixel where two screens differ, for a readable failure.
inline ::testing::AssertionResult SameScreen(const Screen &actual, const Screen &expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "screen " << actual.width << "x" << actual.height << ", expected "
                                             << expected.width << "x" << expected.height;
    for (int32_t y = 0; y < actual.height; ++y)
        for (int32_t x = 0; x < actual.width; ++x)
            if (actual.At(x, y) != expected.At(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(actual.At(x, y))
                                                     << ", expected " << int(expected.At(x, y));
    return ::testing::AssertionSuccess();
}

} // namespace multivue::test
