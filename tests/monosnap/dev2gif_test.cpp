// DumpScreen2Gif with every display configuration, called in this process
// on its own shared display: the refused configurations, what each one
// writes, the BIOS-read screens left as they were, and the progress marks
// that a failure leaves behind.
#include <pixkit/dev2gif.h>

#include "snap_support.h"

#include <pc/graphics.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <ostream>

// Colour map entries compare by their three bytes (found by lookup from the
// global namespace, where the record is).
static bool operator==(const GifColorEntry &a, const GifColorEntry &b) {
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

namespace pixkit::test {
namespace {

const std::vector<GifColorEntry> kMono = {{0, 0, 0}, {255, 255, 255}};
const std::vector<GifColorEntry> kFour = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
const std::vector<GifColorEntry> kSixteen = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170}, {170, 0, 0},   {170, 0, 170},
    {170, 170, 0}, {170, 170, 170}, {85, 85, 85},  {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// Enters a graphics mode of the virtual PC; the 800 x 600 16-colour one is
// the SVGA16 user driver's mode 0.
void EnterMode(int driver, int mode) {
    ProcessDisplay();
    if (driver == 999) {
        driver = installuserdriver("SVGA16", nullptr);
        ASSERT_GT(driver, 10);
        mode = 0;
    }
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk) << "driver " << driver << " mode " << mode;
}

// The whole screen, one colour index per pixel, read by the graphics kernel.
std::vector<unsigned char> Screen() {
    const int right = getmaxx(), bottom = getmaxy();
    std::vector<unsigned char> image(imagesize(0, 0, right, bottom));
    getimage(0, 0, right, bottom, image.data());
    return {image.begin() + 4, image.end()};
}

// Every colour of the mode, in a pattern that differs from row to row and
// column to column (and puts odd colours in columns 0 and 1).
void DrawPattern() {
    const int colours = getmaxcolor() + 1;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) putpixel(x, y, (x * 7 + y * 3 + (x * y >> 6) + 1) % colours);
}

// ------------------------------------------------------------ refusals

struct RefusedCase {
    const char *label;
    int16_t driver, mode;
};

std::ostream &operator<<(std::ostream &out, const RefusedCase &c) { return out << c.label; }

class Dev2GifRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Dev2GifRefuses, UnknownDriverOrModeGivesMinusOneAndNoFile) {
    const RefusedCase &c = GetParam();
    ProcessDisplay();
    ScratchDir dir;
    EXPECT_EQ(DumpScreen2Gif(dir.Path("new.gif").c_str(), c.driver, c.mode), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("new.gif")));

    pixkit::test::WriteBytes(dir.Path("old.gif"), "old");
    EXPECT_EQ(DumpScreen2Gif(dir.Path("old.gif").c_str(), c.driver, c.mode), -1);
    EXPECT_EQ(ReadFile(dir.Path("old.gif")), "old");
}

INSTANTIATE_TEST_SUITE_P(Configurations, Dev2GifRefuses,
                         ::testing::Values(RefusedCase{"ega_mode_2", 3, 2}, RefusedCase{"egamono_mode_1", 5, 1},
                                           RefusedCase{"egamono_mode_3", 5, 3}, RefusedCase{"cga", 1, 0},
                                           RefusedCase{"ega64_mode_2", 4, 2}, RefusedCase{"vga_mode_3", 9, 3},
                                           RefusedCase{"vga_mode_minus_1", 9, -1},
                                           RefusedCase{"driver_0", 0, 0}, RefusedCase{"driver_998", 998, 0}),
                         [](const auto &info) { return std::string(info.param.label); });

// ------------------------------------------------------------ what is written

struct ConfigCase {
    const char *label;
    int16_t driver, mode;
    int32_t width, height;
    int packed;                              // screen descriptor packed byte
    const std::vector<GifColorEntry> *map;
    int code_size;
};

std::ostream &operator<<(std::ostream &out, const ConfigCase &c) { return out << c.label; }

class Dev2GifWrites : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(Dev2GifWrites, TheConfigurationsSizeMapAndCodeSize) {
    const ConfigCase &c = GetParam();
    ProcessDisplay();
    ScratchDir dir;
    const std::string path = dir.Path("dump.gif");
    ASSERT_EQ(DumpScreen2Gif(path.c_str(), c.driver, c.mode), 0);
    EXPECT_EQ(_GifError, 0);
    const Dump dump = ReadDump(path);
    EXPECT_EQ(dump.screen_width, c.width);
    EXPECT_EQ(dump.screen_height, c.height);
    EXPECT_EQ(dump.packed, c.packed);
    EXPECT_EQ(dump.background, 0);
    EXPECT_EQ(dump.aspect, 0);
    EXPECT_EQ(dump.map, *c.map);
    EXPECT_EQ(dump.left, 0);
    EXPECT_EQ(dump.top, 0);
    EXPECT_EQ(dump.width, c.width);
    EXPECT_EQ(dump.height, c.height);
    EXPECT_EQ(dump.image_packed, 0x00); // no local map, not interlaced
    EXPECT_EQ(dump.code_size, c.code_size);
    EXPECT_EQ(dump.rows.size(), static_cast<std::size_t>(c.height));
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, Dev2GifWrites,
    ::testing::Values(ConfigCase{"hercules", 7, 0, 720, 350, 0x80, &kMono, 2},
                      ConfigCase{"hercules_any_mode", 7, 5, 720, 350, 0x80, &kMono, 2},
                      ConfigCase{"ega_mode_0", 3, 0, 640, 200, 0xB3, &kSixteen, 4},
                      ConfigCase{"ega_mode_1", 3, 1, 640, 350, 0xB3, &kSixteen, 4},
                      ConfigCase{"ega64_mode_0", 4, 0, 640, 200, 0x91, &kFour, 2},
                      ConfigCase{"ega64_mode_1", 4, 1, 640, 350, 0x91, &kFour, 2},
                      ConfigCase{"egamono_mode_0", 5, 0, 640, 350, 0x80, &kMono, 2},
                      ConfigCase{"vga_mode_0", 9, 0, 640, 200, 0xB3, &kSixteen, 4},
                      ConfigCase{"vga_mode_1", 9, 1, 640, 350, 0xB3, &kSixteen, 4},
                      ConfigCase{"vga_mode_2", 9, 2, 640, 480, 0xB3, &kSixteen, 4},
                      ConfigCase{"svga16_any_mode", 999, 7, 800, 600, 0xB3, &kSixteen, 4}),
    [](const auto &info) { return std::string(info.param.label); });

// ------------------------------------------------------------ BIOS reads

struct BiosCase {
    const char *label;
    int16_t driver, mode; // as given to DumpScreen2Gif (and to initgraph)
    unsigned mask;        // what the dump's code size keeps of a colour index
};

std::ostream &operator<<(std::ostream &out, const BiosCase &c) { return out << c.label; }

class Dev2GifBiosRead : public ::testing::TestWithParam<BiosCase> {};

TEST_P(Dev2GifBiosRead, DumpHoldsTheScreenAndLeavesItAsItWas) {
    const BiosCase &c = GetParam();
    EnterMode(c.driver, c.mode);
    DrawPattern();
    const std::vector<unsigned char> before = Screen();
    const int width = getmaxx() + 1, height = getmaxy() + 1;

    ScratchDir dir;
    ASSERT_EQ(DumpScreen2Gif(dir.Path("dump.gif").c_str(), c.driver, c.mode), 0);
    EXPECT_EQ(Screen(), before);

    const Dump dump = ReadDump(dir.Path("dump.gif"));
    ASSERT_EQ(dump.width, width);
    ASSERT_EQ(dump.rows.size(), static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::vector<unsigned char> expected(before.begin() + y * width, before.begin() + (y + 1) * width);
        for (unsigned char &p : expected) p &= c.mask;
        ASSERT_EQ(dump.rows[y], expected) << "row " << y; // no progress mark in the file
    }
    closegraph();
}

INSTANTIATE_TEST_SUITE_P(Configurations, Dev2GifBiosRead,
                         ::testing::Values(BiosCase{"ega_mode_0", 3, 0, 0x0F},
                                           BiosCase{"ega64_mode_0_sixteen_colours_kept_to_two_bits", 4, 0, 0x03},
                                           BiosCase{"ega64_mode_1", 4, 1, 0x03},
                                           BiosCase{"egamono_mode_0", 5, 0, 0x03},
                                           BiosCase{"vga_mode_2", 9, 2, 0x0F},
                                           BiosCase{"svga16", 999, 0, 0x0F}),
                         [](const auto &info) { return std::string(info.param.label); });

// A write failure during the rows stops the dump: the rows read until then
// keep their marks (the two leftmost pixels inverted), the others are as
// they were.
TEST(Dev2Gif, FailureDuringTheRowsLeavesTheMarksOfTheRowsRead) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EnterMode(9, 2);
    DrawPattern();
    const std::vector<unsigned char> before = Screen();
    const int width = getmaxx() + 1, height = getmaxy() + 1;

    EXPECT_EQ(DumpScreen2Gif("/dev/full", 9, 2), ENC_ERR_DISK_FULL);
    EXPECT_EQ(_GifError, 0);
    const std::vector<unsigned char> after = Screen();
    int marked = 0;
    while (marked < height && after[marked * width] == (before[marked * width] ^ 1)) ++marked;
    EXPECT_GT(marked, 0);
    EXPECT_LT(marked, height);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        const unsigned char flip = y < marked ? 1 : 0;
        ASSERT_EQ(after[row], before[row] ^ flip) << "row " << y;
        ASSERT_EQ(after[row + 1], before[row + 1] ^ flip) << "row " << y;
        ASSERT_TRUE(std::equal(after.begin() + row + 2, after.begin() + row + width, before.begin() + row + 2))
            << "row " << y;
    }
    closegraph();
}

// A disk that fills up while the rows are written (a file size limit of
// 20000 bytes: the first 16384-byte buffer goes out, the second only in
// part): the result is the encoder's disk-full code, and the file, as far
// as it was written, stays on the disk, closed.
TEST(Dev2Gif, DiskFullDuringTheRowsKeepsTheIncompleteFileClosed) {
    FillNoise(HerculesPage(), PC_SEGMENT_BYTES, 17);
    ScratchDir dir;
    const std::string path = dir.Path("dump.gif");
    constexpr rlim_t kLimit = 20000;

    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0); // a write past the limit fails with EFBIG
    rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int16_t result = DumpScreen2Gif(path.c_str(), 7, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(result, ENC_ERR_DISK_FULL);
    EXPECT_EQ(_GifError, 0);
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.size(), kLimit);
    EXPECT_EQ(bytes.substr(0, 10), std::string("GIF87a\xD0\x02\x5E\x01", 10));
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        EXPECT_NE(std::filesystem::read_symlink(fd.path(), ignored).string(), path) << "left open";
    }
}

TEST(Dev2Gif, AFileThatCannotBeCreatedGivesOpenFailureAndClearsTheStore) {
    ProcessDisplay();
    ScratchDir dir;
    EXPECT_EQ(DumpScreen2Gif(dir.Path("missing/dump.gif").c_str(), 7, 0), ENC_ERR_OPEN);
    EXPECT_EQ(_GifError, 0);
    EXPECT_EQ(DumpScreen2Gif(nullptr, 9, 2), ENC_ERR_OPEN);
}

} // namespace
} // namespace pixkit::test
