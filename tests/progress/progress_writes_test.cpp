// The viewers' progress text as a user's terminal gets it: byte for byte the
// text of every row counter, in order with what follows it, written in a
// few system calls rather than one a row. The real programs run under
// strace, which counts their writes to the error stream.
#include "run_program.h"
#include "test_gif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using pixkit::test::BinaryPath;
using pixkit::test::RunProgram;
using pixkit::test::RunResult;
using pixkit::test::ScratchDir;
using pixkit::test::TestGif;
using pixkit::test::TestImage;

constexpr const char *kStrace = "/usr/bin/strace";
constexpr int32_t kRows = 1600;

// What a viewer prints for an image: its header, then the counter of each
// of the first `rows` rows.
std::string Progress(const std::string &program, int image, const TestImage &img, int32_t rows) {
    char text[128];
    std::snprintf(text, sizeof text, "\n%s: Image %d at (%d, %d) [%dx%d]:     ", program.c_str(), image, img.left,
                  img.top, img.width, img.height);
    std::string all = text;
    for (int32_t row = 0; row < rows; ++row) {
        std::snprintf(text, sizeof text, "\b\b\b\b%-4d", row);
        all += text;
    }
    return all;
}

// The number of write calls to file descriptor 2 in an strace log.
int WritesToStandardError(const std::string &log) {
    std::ifstream in(log);
    int writes = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("write(2,", 0) == 0 || line.rfind("writev(2,", 0) == 0) ++writes;
    return writes;
}

TEST(ProgressWrites, ATallPictureIsReportedInAFewWritesAndInOrder) {
    if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << "strace is not installed (tools/setup.sh)";
    const TestGif fits = pixkit::test::TwoColourGif(16, kRows, [](int32_t x, int32_t y) { return (y * 16 + x) / 3 % 2 == 1; });
    const TestImage &tall = fits.images[0];
    TestImage beyond{.left = 8, .top = 0, .width = 16, .height = 1, .pixels = std::vector<unsigned char>(16, 1)};
    TestGif too_wide = fits;
    too_wide.images.push_back(beyond); // the second image reaches past the screen

    const struct {
        const char *binary, *name, *beyond_message;
    } programs[] = {
        {"monovue/monovue", "Monovue", "Image 2 is not confined to screen dimension, aborted\n"},
        {"multivue/multivue", "Multivue", "Image 2 is not confined to screen dimension, aborted.\n"},
    };
    const struct {
        const char *name;
        const TestGif *gif;
        int status;
        bool beyond;
    } cases[] = {
        {"a normal run", &fits, 0, false},
        {"a run that ends at an image beyond the screen", &too_wide, 254, true},
    };
    for (const auto &program : programs) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(program.name) + ", " + c.name);
            ScratchDir dir;
            pixkit::test::WriteTestGif(dir.Path("tall.gif"), *c.gif);
            const RunResult r = RunProgram({.program = kStrace,
                                            .args = {"-qq", "-e", "trace=write,writev", "-e", "signal=none", "-o",
                                                     dir.Path("trace"), BinaryPath(program.binary),
                                                     dir.Path("tall.gif")},
                                            // (The leak checker of the sanitizer build
                                            // cannot run under a tracer.)
                                            .env = {{"PIXKIT_KEYS", "esc"},
                                                    {"PIXKIT_TONES", dir.Path("tones")},
                                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                            .display = dir.Path("display")});
            std::string expected = Progress(program.name, 1, tall, kRows);
            if (c.beyond) expected += Progress(program.name, 2, beyond, 0) + program.beyond_message;
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, expected);
            const int writes = WritesToStandardError(dir.Path("trace"));
            EXPECT_GE(writes, 1);
            EXPECT_LE(writes, 8) << "one write a row would be " << kRows + 1;
        }
    }
}

} // namespace
