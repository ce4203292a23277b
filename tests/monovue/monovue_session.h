// Helpers of the monovue tests: running the real program on a GIF the test
// writes, with a key script, a tone log and this test process's own shared
// display (so the test reads the Hercules memory and the text screen the
// program left behind), and a small reference of what the program must draw.
#pragma once

#include <pixkit/gif.h>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display.h" // the virtual PC's shared display layout
#include "machine.h"
#include "process_display.h"
#include "run_program.h"
#include "test_gif.h"

namespace monovue_test {

using pixkit::test::ProcessDisplay;
using pixkit::test::ReadFile;
using pixkit::test::RunOptions;
using pixkit::test::RunProgram;
using pixkit::test::RunResult;
using pixkit::test::ScratchDir;
using pixkit::test::TestGif;
using pixkit::test::TestImage;
using pixkit::test::WriteBytes;
using pixkit::test::WriteTestGif;

constexpr int kScreenWidth = 720, kScreenHeight = 348;

// The usage line of the program, as the parser prints it.
inline const std::string kUsage =
    "Usage: Monovue [-q] [-d DitherSize] [-z ZoomFactor] [-t BWThreshold] [-m Mapping] [-i] [-b] [-h] GifFile\n";

// ------------------------------------------------------------ the machine

// The machine's display as this test process maps it (the display every
// program the tests run is given).
inline pc::DisplayMemory &Display() {
    ProcessDisplay();
    return pc::Machine::Get().display();
}

// ---------------------------------------------------------- one session

struct Session {
    std::vector<std::string> args;           // options, before the file
    std::string keys;                        // PIXKIT_KEYS
    std::map<std::string, std::string> env;  // more of the machine's set-up
    bool from_stdin = false;                 // the GIF on standard input, no file argument
    std::string file_name = "picture.gif";   // the file's name in the scratch folder
    std::string bytes;                       // when not empty, the file as it stands instead of the GIF
    // When >= 0, the program is stopped (status 253) by the first tone logged
    // past this many bytes of tone log: a way to look at the screen at the
    // moment that tone sounds, e.g. while a prompt or the cross-hair shows.
    long stop_after_tone_bytes = -1;
};

// The bytes of `gif` as written, with the global colour map taken out: the
// packed field loses its map flag (the size field stays) and the map's
// bytes go.
inline std::string WithoutGlobalMap(const TestGif &gif) {
    ScratchDir dir;
    WriteTestGif(dir.Path("with.gif"), gif);
    std::string bytes = ReadFile(dir.Path("with.gif"));
    bytes[10] = static_cast<char>(bytes[10] & 0x7F);
    bytes.erase(13, (std::size_t{1} << gif.bits) * 3);
    return bytes;
}

// A session of the given options and keys, everything else as default.
inline Session Keys(std::vector<std::string> args, std::string keys) {
    Session s;
    s.args = std::move(args);
    s.keys = std::move(keys);
    return s;
}

struct Outcome {
    RunResult run;
    std::string tones;                 // the tone log
    std::vector<unsigned char> page0;  // the Hercules page shown (32 KiB)
    std::vector<unsigned char> page1;  // the save area
    std::vector<std::string> text;     // the 25 text rows, blanks kept (80 each)
    std::vector<std::string> attributes; // the attribute of each text cell
};

inline std::string MonovuePath() { return MONOVUE_BINARY; }

// Runs monovue on `gif` as a user does and collects what it left behind.
inline Outcome RunMonovue(const TestGif &gif, const Session &s) {
    pc::DisplayMemory &display = Display();
    ScratchDir dir;
    const std::string path = dir.Path(s.file_name);
    if (s.bytes.empty()) {
        WriteTestGif(path, gif);
    } else {
        pixkit::test::WriteBytes(path, s.bytes);
    }
    const std::string tones = dir.Path("tones");
    // The display starts blank each session: a stale picture cannot pass.
    std::memset(display.hercules, 0, sizeof display.hercules);
    for (auto &row : display.text)
        for (auto &cell : row) cell = {' ', 0x07};

    RunOptions opt;
    opt.program = MonovuePath();
    opt.args = s.args;
    if (s.from_stdin)
        opt.stdin_file = path;
    else
        opt.args.push_back(path);
    opt.env = s.env;
    opt.env["PIXKIT_TONES"] = tones;
    if (!s.keys.empty()) opt.env["PIXKIT_KEYS"] = s.keys;
    opt.display = ProcessDisplay();

    Outcome out;
    out.run = s.stop_after_tone_bytes >= 0
                  ? RunWithFileSizeLimit(opt, static_cast<rlim_t>(s.stop_after_tone_bytes))
                  : RunProgram(opt);
    out.tones = ReadFile(tones);
    out.page0.assign(display.hercules, display.hercules + 32768);
    out.page1.assign(display.hercules + 32768, display.hercules + 65536);
    for (const auto &row : display.text) {
        std::string chars, attrs;
        for (const auto &cell : row) {
            chars.push_back(static_cast<char>(cell.character));
            attrs.push_back(static_cast<char>(cell.attribute));
        }
        out.text.push_back(chars);
        out.attributes.push_back(attrs);
    }
    return out;
}

// The exit status of a program stopped by the tone-log limit: a tone log
// that takes no more lines is a set-up failure.
constexpr int kStoppedAtTone = 253;

// The lines of a tone log for a list of tones.
inline std::string Tones(std::initializer_list<std::pair<int, int>> tones) {
    std::string log;
    for (auto [hz, ms] : tones) log += std::to_string(hz) + " " + std::to_string(ms) + "\n";
    return log;
}

// ------------------------------------------------------- the reference

// A picture of 720 x 348 pixels, 1 lit, 0 dark, row after row.
using Picture = std::vector<unsigned char>;

inline unsigned char PixelOf(const std::vector<unsigned char> &page, int x, int y) {
    const std::size_t at = static_cast<std::size_t>((y % 4) * 8192 + (y / 4) * 90 + x / 8);
    return (page[at] >> (7 - x % 8)) & 1;
}

inline Picture PictureOf(const std::vector<unsigned char> &page) {
    Picture p(static_cast<std::size_t>(kScreenWidth * kScreenHeight));
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) p[static_cast<std::size_t>(y * kScreenWidth + x)] = PixelOf(page, x, y);
    return p;
}

// The logical screen as the viewer must hold it after reading: background
// everywhere, images at their places, later over earlier; and the colours
// it must use: the last local map, else the global one, else a grey ramp.
struct Logical {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;
    int background = 0;
    std::vector<GifColorEntry> map; // entries of the map in use
};

inline Logical Compose(const TestGif &gif) {
    Logical l;
    l.width = gif.width;
    l.height = gif.height;
    l.background = gif.background;
    l.pixels.assign(static_cast<std::size_t>(gif.width) * static_cast<std::size_t>(gif.height),
                    static_cast<unsigned char>(gif.background));
    int16_t map_bits = gif.bits;
    std::vector<GifColorEntry> map = gif.palette;
    for (const TestImage &img : gif.images) {
        for (int32_t y = 0; y < img.height; ++y)
            for (int32_t x = 0; x < img.width; ++x)
                l.pixels[static_cast<std::size_t>((img.top + y) * gif.width + img.left + x)] =
                    img.pixels[static_cast<std::size_t>(y * img.width + x)];
        if (img.bits > 0) {
            map = img.palette;
            map_bits = img.bits;
        }
    }
    const std::size_t count = std::size_t{1} << map_bits;
    if (map.empty()) { // no map at all: a grey ramp over the index range
        for (std::size_t v = 0; v < count; ++v) {
            const auto g = static_cast<unsigned char>(v * 255 / (count - 1));
            map.push_back({g, g, g});
        }
    }
    map.resize(count, GifColorEntry{0, 0, 0});
    l.map = map;
    return l;
}

// Luminance of an index: past the map's entries, black.
inline int32_t LuminanceOf(const Logical &l, int v) {
    if (v >= static_cast<int>(l.map.size())) return 0;
    const GifColorEntry c = l.map[static_cast<std::size_t>(v)];
    return 30 * c.Red + 59 * c.Green + 11 * c.Blue;
}

struct Settings {
    int method = 0;       // 0 background, 1 threshold, 2 dither, other: nothing
    bool invert = false;
    int dither = 2;
    int threshold = 5000;
    int zoom = 1;
};

struct View {
    int32_t pan_x = 0, pan_y = 0, origin_x = 0, origin_y = 0;
};

// The view of the first drawing: a fitting axis is centred (the column
// rounded down to a multiple of 8), a larger one starts at 0.
inline View FirstView(const Logical &l, int zoom) {
    View v;
    const int64_t w = int64_t{l.width} * zoom, h = int64_t{l.height} * zoom;
    if (w <= kScreenWidth) v.origin_x = static_cast<int32_t>((kScreenWidth - 1 - w) / 2) / 8 * 8;
    if (h <= kScreenHeight) v.origin_y = static_cast<int32_t>((kScreenHeight - 1 - h) / 2);
    return v;
}

// What the screen shows: each image pixel a zoom x zoom square from the
// origin on; under dither, the band of N screen rows starting at a screen
// row (counted from the origin) that is a multiple of N takes the image
// row shown there (at most H - N, at least 0) as its first row; everything
// outside the image area dark.
inline Picture Render(const Logical &l, const Settings &s, const View &v) {
    static const int kMatrix2[2][2] = {{1, 3}, {4, 2}};
    static const int kMatrix3[3][3] = {{7, 9, 5}, {2, 1, 4}, {6, 3, 8}};
    static const int kMatrix4[4][4] = {{1, 9, 3, 11}, {13, 5, 15, 7}, {4, 12, 2, 10}, {16, 8, 14, 6}};
    const int n = s.dither;
    auto matrix = [&](int i, int j) { return n == 2 ? kMatrix2[i][j] : n == 3 ? kMatrix3[i][j] : kMatrix4[i][j]; };
    auto pixel = [&](int32_t x, int32_t y) {
        x = std::min(x, l.width - 1);
        y = std::min(y, l.height - 1);
        return l.pixels[static_cast<std::size_t>(y * l.width + x)];
    };
    Picture p(static_cast<std::size_t>(kScreenWidth * kScreenHeight), 0);
    for (int sy = v.origin_y; sy < kScreenHeight; ++sy) {
        const int64_t y = v.pan_y + (sy - v.origin_y) / s.zoom;
        if (y >= l.height) break;
        for (int sx = v.origin_x; sx < kScreenWidth; ++sx) {
            const int64_t x = v.pan_x + (sx - v.origin_x) / s.zoom;
            if (x >= l.width) break;
            bool lit = false;
            const int value = pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (s.method == 0) {
                lit = value != l.background;
            } else if (s.method == 1) {
                lit = LuminanceOf(l, value) > s.threshold;
            } else if (s.method == 2) {
                const int band_first_screen_row = sy - (sy - v.origin_y) % n;
                int32_t first = static_cast<int32_t>(v.pan_y + (band_first_screen_row - v.origin_y) / s.zoom);
                first = std::max(0, std::min(first, l.height - n));
                const int32_t x0 = static_cast<int32_t>(x) / n * n;
                int32_t sum = 0;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) sum += LuminanceOf(l, pixel(x0 + j, first + i));
                const int32_t level = ((sum / 2550) * 5000) / (s.threshold * 10);
                lit = matrix((sy - v.origin_y) % n, static_cast<int>(x - x0)) <= level;
            } else {
                continue;
            }
            p[static_cast<std::size_t>(sy * kScreenWidth + sx)] = (lit != s.invert) ? 1 : 0;
        }
    }
    return p;
}

// Compares two pictures; on a difference, says how many pixels differ and
// where the first ones are.
inline ::testing::AssertionResult SamePicture(const Picture &actual, const Picture &expected) {
    std::ostringstream where;
    int differences = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * kScreenWidth + x);
            if (actual[at] != expected[at] && ++differences <= 5)
                where << " (" << x << ", " << y << "): " << int(actual[at]) << " not " << int(expected[at]) << ";";
        }
    if (differences == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " pixels differ:" << where.str();
}

// The bounding box of the lit pixels: left, top, right, bottom; all -1 when
// nothing is lit.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool operator==(const Box &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Box &b) {
    return os << "[" << b.left << ", " << b.top << " .. " << b.right << ", " << b.bottom << "]";
}
inline Box LitBox(const Picture &p) {
    Box b;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (p[static_cast<std::size_t>(y * kScreenWidth + x)]) {
                if (b.left < 0 || x < b.left) b.left = x;
                if (b.top < 0) b.top = y;
                b.right = std::max(b.right, x);
                b.bottom = y;
            }
    return b;
}

// -------------------------------------------------------- test pictures

// A deterministic pseudo-random sequence.
inline uint32_t NextRandom(uint32_t &seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A palette of 2^bits entries: black, white, then assorted colours.
inline std::vector<GifColorEntry> MixedPalette(int bits, uint32_t seed) {
    std::vector<GifColorEntry> map(std::size_t{1} << bits);
    for (std::size_t i = 0; i < map.size(); ++i) {
        const uint32_t r = NextRandom(seed);
        map[i] = {static_cast<unsigned char>(r), static_cast<unsigned char>(r >> 8), static_cast<unsigned char>(r >> 16)};
    }
    map[0] = {0, 0, 0};
    if (map.size() > 1) map[1] = {255, 255, 255};
    return map;
}

// An image of noise over the indices 0..2^bits-1, in smooth patches (so
// every mapping shows structure), placed at (left, top).
inline TestImage NoiseImage(int32_t left, int32_t top, int32_t width, int32_t height, int bits, uint32_t seed) {
    TestImage img;
    img.left = left;
    img.top = top;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const uint32_t colours = 1u << bits;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v = NextRandom(seed) % colours;
            if ((x / 3 + y / 5) % 3 == 0) v = ((x / 7) * 5 + (y / 4) * 3) % colours; // patches
            img.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<unsigned char>(v);
        }
    return img;
}

// A screen of width x height with one noise image covering it and an 8-bit
// mixed palette.
inline TestGif NoiseGif(int32_t width, int32_t height, uint32_t seed = 7, int bits = 8) {
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bits = static_cast<int16_t>(bits);
    gif.palette = MixedPalette(bits, seed);
    gif.images.push_back(NoiseImage(0, 0, width, height, bits, seed + 1));
    return gif;
}

// A screen filled with one colour (one image of index 1 covering it).
inline TestGif PlainGif(int32_t width, int32_t height, GifColorEntry colour) {
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bits = 1;
    gif.palette = {{0, 0, 0}, colour};
    TestImage img;
    img.width = width;
    img.height = height;
    img.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1);
    gif.images.push_back(img);
    return gif;
}

// A first image with a local map of 256 entries over a 2-entry global map,
// then a last image without a map of its own, whose descriptor's size field
// says 1 bit: the local map stays in use whole, all 256 entries of it.
inline TestGif LocalMapThenNoneGif() {
    TestGif gif;
    gif.width = 60;
    gif.height = 40;
    gif.bits = 1;
    gif.palette = {{0, 0, 0}, {255, 255, 255}};
    TestImage first = NoiseImage(0, 0, 60, 40, 8, 24);
    first.bits = 8;
    first.palette = MixedPalette(8, 25);
    gif.images = {first, NoiseImage(10, 10, 20, 10, 1, 26)};
    return gif;
}

} // namespace monovue_test
