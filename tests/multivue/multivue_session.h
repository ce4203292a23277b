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
#include <pixkit/gif.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gif_reader.h"
#include "run_program.h"
#include "test_gif.h"

namespace multivue::test {

using pixkit::test::BinaryPath;
using pixkit::test::MultivuePath;
using pixkit::test::PcscreenPath;
using pixkit::test::ReadFile;
using pixkit::test::RunOptions;
using pixkit::test::RunProgram;
using pixkit::test::RunResult;
using pixkit::test::ScratchDir;
using pixkit::test::TestGif;
using pixkit::test::TestImage;
using pixkit::test::WriteBytes;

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
    pixkit::test::GifContents gif = pixkit::test::ReadGifFile(path, {.placed = false, .max_images = 1});
    EXPECT_EQ(gif.failure, "") << path;
    Screen screen{.width = gif.width, .height = gif.height, .pixels = {}, .palette = gif.palette};
    screen.pixels.assign(static_cast<std::size_t>(screen.width) * screen.height, 0);
    EXPECT_TRUE(gif.extensions.empty()) << path << ": the first record is the image";
    EXPECT_EQ(gif.images.size(), 1u) << path;
    if (!gif.images.empty()) {
        const pixkit::test::DecodedImage &image = gif.images[0];
        EXPECT_EQ(image.width, screen.width);
        EXPECT_EQ(image.height, screen.height);
        if (image.pixels.size() == screen.pixels.size()) screen.pixels = image.pixels;
    }
    return screen;
}

// The usage line the parser prints for the program's control string.
inline constexpr const char kUsage[] =
    "Usage: Multivue [-q] [-d BGI Directory] [-u UserBGIDrv.Mode] [-z ZoomFactor] [-b] [-h] GifFile\n";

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
        return RunProgram({.program = MultivuePath(),
                           .args = args,
                           .env = env,
                           .display = Path("display"),
                           .stdin_file = stdin_file,
                           .cwd = cwd});
    }

    // pcscreen --state as name -> value.
    std::map<std::string, std::string> State() const {
        RunResult r = RunProgram(
            {.program = PcscreenPath(), .args = {"--state"}, .display = dir_.Path("display")});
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
            RunProgram({.program = PcscreenPath(), .args = {shot}, .display = dir_.Path("display")});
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
// the result is set where outtextxy sets a pixel. The glyphs come from a
// picture of the font (text_font.pbm beside this file: characters 32..126
// from top to bottom, other characters blank).
class TextGlyphs {
  public:
    static bool Set(const std::string &text, int x, int y) {
        const unsigned char c = static_cast<unsigned char>(text.at(static_cast<std::size_t>(x / 8)));
        if (c < 32 || c > 126) return false;
        return Font()[static_cast<std::size_t>((c - 32) * 8 + y) * 8 + static_cast<std::size_t>(x % 8)];
    }

  private:
    // The plain PBM's pixels, row after row.
    static const std::vector<bool> &Font() {
        static const std::vector<bool> font = [] {
            std::istringstream in(ReadFile(PIXKIT_SOURCE_DIR "/tests/multivue/text_font.pbm"));
            std::vector<bool> bits;
            std::string word;
            int numbers = 0;
            for (std::string line; std::getline(in, line);) {
                if (line.empty() || line[0] == '#' || line == "P1") continue;
                std::istringstream words(line);
                while (words >> word)
                    if (++numbers > 2) bits.push_back(word == "1"); // after the width and height
            }
            EXPECT_EQ(bits.size(), 95u * 8 * 8) << "text_font.pbm";
            bits.resize(95 * 8 * 8);
            return bits;
        }();
        return font;
    }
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
