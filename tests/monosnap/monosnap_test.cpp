// monosnap as a user runs it: the real binary on a shared display that the
// test (or monovue) has drawn, its file names, the file it writes, its exit
// statuses, and that it prints nothing.
#include "snap_support.h"
#include "test_gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

namespace pixkit::test {
namespace {

constexpr int32_t kDumpWidth = 720, kDumpHeight = 350;

std::string Monosnap() { return MonosnapPath(); }

RunResult RunMonosnap(std::vector<std::string> args, const std::string &cwd,
                      std::map<std::string, std::string> env = {}) {
    return RunProgram({.program = Monosnap(), .args = std::move(args), .env = std::move(env),
                       .display = ProcessDisplay(), .cwd = cwd});
}

std::set<std::string> FilesIn(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A screen that every row of tells apart from the others.
void DrawNoise(uint32_t seed) { FillNoise(HerculesPage(), PC_SEGMENT_BYTES, seed); }
void DrawBlank() { std::memset(HerculesPage(), 0, PC_SEGMENT_BYTES); }

// Every pixel of the dump is the bit of the Hercules memory it shows.
void ExpectDumpIsHerculesMemory(const Dump &dump) {
    const unsigned char *page = HerculesPage();
    ASSERT_EQ(dump.rows.size(), static_cast<std::size_t>(kDumpHeight));
    for (int32_t y = 0; y < kDumpHeight; ++y) {
        std::vector<unsigned char> expected(kDumpWidth);
        for (int32_t x = 0; x < kDumpWidth; ++x) expected[x] = HerculesPixel(page, x, y);
        ASSERT_EQ(dump.rows[y], expected) << "row " << y;
    }
}

// ------------------------------------------------------------- file names

struct NamingCase {
    const char *label;
    std::vector<std::string> args;
    std::string written; // the one file the run leaves in its directory
};

std::ostream &operator<<(std::ostream &out, const NamingCase &c) { return out << c.label; }

class MonosnapNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(MonosnapNaming, WritesTheNamedOrTheDefaultFileAndPrintsNothing) {
    const NamingCase &c = GetParam();
    DrawNoise(7);
    ScratchDir dir;
    const RunResult r = RunMonosnap(c.args, dir.Path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{c.written});
    ExpectDumpIsHerculesMemory(ReadDump(dir.Path(c.written)));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, MonosnapNaming,
    ::testing::Values(NamingCase{"none", {}, "hercules.gif"},
                      NamingCase{"one", {"shot.gif"}, "shot.gif"},
                      NamingCase{"two_ignored", {"a", "b"}, "hercules.gif"},
                      NamingCase{"three_ignored", {"a.gif", "b.gif", "c.gif"}, "hercules.gif"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Monosnap, ReplacesAnExistingFileWhole) {
    DrawBlank();
    ScratchDir dir;
    ASSERT_EQ(RunMonosnap({}, dir.Path()).status, 0);
    const std::string fresh = ReadFile(dir.Path("hercules.gif"));

    // A longer file of that name is truncated, not overwritten in part.
    WriteBytes(dir.Path("old.gif"), std::string(fresh.size() * 3, 'x'));
    const RunResult r = RunMonosnap({"old.gif"}, dir.Path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(dir.Path("old.gif")), fresh);
}

TEST(Monosnap, DumpOfAKnownScreenIsTheSameFromRunToRun) {
    DrawNoise(11);
    ScratchDir dir;
    ASSERT_EQ(RunMonosnap({"first.gif"}, dir.Path()).status, 0);
    ASSERT_EQ(RunMonosnap({"second.gif"}, dir.Path()).status, 0);
    const std::string first = ReadFile(dir.Path("first.gif"));
    EXPECT_GT(first.size(), 16384u);
    EXPECT_EQ(first, ReadFile(dir.Path("second.gif")));
}

// ------------------------------------------------------------- the file

// monosnap starts no monitor: it only reads the screen, so a monitor named
// by the machine's set-up is never opened, even one that could not start
// here (a window without a display server), and the dump is what it is
// without one.
TEST(Monosnap, StartsNoMonitor) {
    ScratchDir dir;
    DrawNoise(11);
    ASSERT_EQ(RunMonosnap({"plain.gif"}, dir.Path()).status, 0);
    const RunResult r = RunMonosnap({"window.gif"}, dir.Path(),
                                    {{"PIXKIT_MONITOR", "window"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir.Path("window.gif")), ReadFile(dir.Path("plain.gif")));
}

TEST(Monosnap, HeaderDescribesA720By350MonochromeImage) {
    DrawNoise(3);
    ScratchDir dir;
    ASSERT_EQ(RunMonosnap({}, dir.Path()).status, 0);
    const std::string bytes = ReadFile(dir.Path("hercules.gif"));
    const unsigned char expected[] = {
        'G', 'I', 'F', '8', '7', 'a',                   // signature
        0xD0, 0x02, 0x5E, 0x01,                         // screen 720 x 350
        0x80,                                           // global map, resolution 1, 2 entries
        0x00,                                           // background colour 0
        0x00,                                           // aspect ratio
        0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,             // black, white
        0x2C,                                           // image descriptor
        0x00, 0x00, 0x00, 0x00,                         // at (0, 0)
        0xD0, 0x02, 0x5E, 0x01,                         // 720 x 350
        0x00,                                           // no local map, not interlaced
        0x02,                                           // LZW code size
    };
    ASSERT_GE(bytes.size(), sizeof expected + 1);
    EXPECT_EQ(bytes.substr(0, sizeof expected), std::string(reinterpret_cast<const char *>(expected), sizeof expected));
    EXPECT_EQ(static_cast<unsigned char>(bytes.back()), 0x3B); // trailer

    const Dump dump = ReadDump(dir.Path("hercules.gif"));
    EXPECT_EQ(dump.width, kDumpWidth);
    EXPECT_EQ(dump.height, kDumpHeight);
    ExpectDumpIsHerculesMemory(dump);
}

TEST(Monosnap, RowsComeFromTheFourInterleavedBanks) {
    DrawBlank();
    unsigned char *page = HerculesPage();
    page[90] = 0xA0;                 // row 4 (bank 0, second row), pixels 0..7
    page[8192 + 90] = 0x5F;          // row 5 (bank 1, second row)
    page[8192 + 90 + 89] = 0x01;     // row 5, pixel 719
    page[3 * 8192 + 86 * 90] = 0x80; // row 347, the last one shown (bank 3)
    page[87 * 90] = 0xFF;            // row 348: the unused end of bank 0
    page[8192 + 87 * 90 + 89] = 0x81; // row 349: the unused end of bank 1, pixels 712, 719
    page[2 * 8192 + 87 * 90] = 0xFF; // no row: banks 2 and 3 end at row 347
    page[3 * 8192 + 87 * 90] = 0xFF;
    ScratchDir dir;
    ASSERT_EQ(RunMonosnap({}, dir.Path()).status, 0);
    const Dump dump = ReadDump(dir.Path("hercules.gif"));
    ASSERT_EQ(dump.rows.size(), static_cast<std::size_t>(kDumpHeight));

    const auto first8 = [&](int32_t y) { return std::vector<unsigned char>(dump.rows[y].begin(), dump.rows[y].begin() + 8); };
    EXPECT_EQ(first8(4), (std::vector<unsigned char>{1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(first8(5), (std::vector<unsigned char>{0, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(dump.rows[5][719], 1);
    EXPECT_EQ(first8(347), (std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(first8(348), (std::vector<unsigned char>(8, 1)));
    EXPECT_EQ(dump.rows[349][712], 1);
    EXPECT_EQ(dump.rows[349][719], 1);
    std::size_t lit = 0;
    for (const auto &row : dump.rows) lit += static_cast<std::size_t>(std::count(row.begin(), row.end(), 1));
    EXPECT_EQ(lit, 2u + 7u + 1u + 8u + 2u); // rows 4, 5, 347, 348, 349
    ExpectDumpIsHerculesMemory(dump);
}

// ------------------------------------------------------------- failures

// /dev/full takes every byte into the stream's 16384-byte buffer and fails
// each write that reaches it. A busy screen's data outgrow the buffer while
// the rows are written (8); a blank screen's whole file fits in it, so the
// failure shows first when the file is closed (9). Under a file-size limit
// of one byte the writes fail as on a full disk: the same statuses, never
// the limit's signal.
enum class WriteFailure { FullDisk, FileSizeLimit };

struct WriteFailureCase {
    const char *label;
    WriteFailure failure;
    bool busy;
    int noise_seed; // the busy screen's noise
    int status;
};

std::ostream &operator<<(std::ostream &out, const WriteFailureCase &c) { return out << c.label; }

class MonosnapWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(MonosnapWriteFailure, GivesTheEncodersCodeAndPrintsNothing) {
    const WriteFailureCase &c = GetParam();
    const bool full_disk = c.failure == WriteFailure::FullDisk;
    if (full_disk && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    if (c.busy)
        DrawNoise(c.noise_seed);
    else
        DrawBlank();
    ScratchDir dir;
    const RunResult r =
        full_disk ? RunMonosnap({"/dev/full"}, dir.Path())
                  : RunWithFileSizeLimit({.program = Monosnap(), .args = {dir.Path("shot.gif")},
                                          .display = ProcessDisplay(), .cwd = dir.Path()},
                                         1);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MonosnapWriteFailure,
    ::testing::Values(
        WriteFailureCase{"full_disk_busy_screen_disk_full", WriteFailure::FullDisk, true, 5, ENC_ERR_DISK_FULL},
        WriteFailureCase{"full_disk_blank_screen_close_fails", WriteFailure::FullDisk, false, 0, ENC_ERR_CLOSE},
        WriteFailureCase{"size_limit_busy_screen_write_fails", WriteFailure::FileSizeLimit, true, 6,
                         ENC_ERR_DISK_FULL},
        WriteFailureCase{"size_limit_blank_screen_close_fails", WriteFailure::FileSizeLimit, false, 0,
                         ENC_ERR_CLOSE}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Monosnap, AFileThatCannotBeCreatedGivesStatus1) {
    DrawBlank();
    ScratchDir dir;
    const RunResult r = RunMonosnap({dir.Path("no/such/folder/shot.gif")}, dir.Path());
    EXPECT_EQ(r.status, ENC_ERR_OPEN);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{});
}

// Without room for the row buffer nothing is created, and a file of that
// name stays as it was.
TEST(Monosnap, NoMemoryForTheRowBufferLeavesTheFileAlone) {
    DrawNoise(9);
    ScratchDir dir;
    const RunResult fresh = RunMonosnap({}, dir.Path(), {{"PIXKIT_MEMORY", "719"}});
    EXPECT_EQ(fresh.status, ENC_ERR_NO_MEMORY);
    EXPECT_EQ(fresh.err, "");
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{});

    WriteBytes(dir.Path("kept.gif"), "not touched");
    EXPECT_EQ(RunMonosnap({"kept.gif"}, dir.Path(), {{"PIXKIT_MEMORY", "100"}}).status, ENC_ERR_NO_MEMORY);
    EXPECT_EQ(ReadFile(dir.Path("kept.gif")), "not touched");

    // Exactly one row's room is enough.
    EXPECT_EQ(RunMonosnap({"kept.gif"}, dir.Path(), {{"PIXKIT_MEMORY", "720"}}).status, 0);
    ExpectDumpIsHerculesMemory(ReadDump(dir.Path("kept.gif")));
}

// ------------------------------------------------------------- round trip

// A picture that a viewer leaves on the screen is what the dump holds: a
// black-and-white GIF the size of the screen, shown by monovue at zoom 1
// (lit where the colour is not the background), then dumped.
TEST(Monosnap, DumpsWhatMonovueLeftOnTheScreen) {
    const std::string monovue = MonovuePath();
    if (!std::filesystem::exists(monovue)) GTEST_SKIP() << "monovue is not built";
    DrawNoise(13); // whatever was on the screen before
    ScratchDir dir;

    // A frame, diagonals and a checked band.
    const TestGif picture = TwoColourGif(720, 348, [](int32_t x, int32_t y) {
        return x == 0 || y == 0 || x == 719 || y == 347 || x == y || x == 719 - y ||
               (y >= 100 && y < 140 && ((x / 8 + y / 4) % 2 == 0));
    });
    const TestImage &image = picture.images[0];
    WriteTestGif(dir.Path("picture.gif"), picture);

    const RunResult shown = RunProgram({.program = monovue, .args = {"-q", dir.Path("picture.gif")},
                                        .env = {{"PIXKIT_KEYS", "esc"}}, .display = ProcessDisplay()});
    ASSERT_EQ(shown.status, 0) << shown.err;

    ASSERT_EQ(RunMonosnap({"shot.gif"}, dir.Path()).status, 0);
    const Dump dump = ReadDump(dir.Path("shot.gif"));
    ExpectDumpIsHerculesMemory(dump);
    for (int32_t y = 0; y < 348; ++y)
        ASSERT_TRUE(std::equal(dump.rows[y].begin(), dump.rows[y].end(), image.pixels.begin() + y * 720))
            << "row " << y << " is not the picture's";
}

} // namespace
} // namespace pixkit::test
