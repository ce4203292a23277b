// The files of this folder caught faults (fuzz finds, minimised, and files
// made to show one fault each); each is named by what it caught. Every one
// is replayed through the decoder, gifinfo and both viewers (-q, ended by
// Escape), and each run must end with the result and the message it gave
// once the fault was fixed. A file added here without a row below fails.
#include <gtest/gtest.h>

#include <pixkit/gif.h>

#include "gif_reader.h"
#include "run_program.h"

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace pixkit::test {
namespace {

struct Regression {
    const char *file;
    int16_t decoder;     // the reader's result: 0, or the first failure's code
    int gifinfo;         // gifinfo's exit status
    const char *gifinfo_says; // on its standard error ("" : nothing)
    int monovue, multivue;    // the viewers' exit statuses
    const char *viewers_say;  // on both viewers' standard error ("" : nothing)
};

constexpr const char kDefective[] = "PIXKIT error: Image is defective, decoding aborted.\n";
constexpr const char kEarlyEnd[] = "PIXKIT error: Image EOF detected, before image complete.\n";
constexpr const char kReadFailed[] = "PIXKIT error: Failed to Read from given file.\n";
constexpr const char kNotConfined[] = "Image 1 is not confined to screen dimension, aborted";

const Regression kRegressions[] = {
    // Codes clear, 6: the slot a code would define, named right after a
    // clear, with no previous code to build it from.
    {"decode_code_after_clear_names_the_next_slot", DEC_ERR_DEFECTIVE_IMAGE, 1, kDefective, 255, 0, kDefective},
    // Codes clear, 1, 7 while the next slot is 6.
    {"decode_code_past_table_end", DEC_ERR_DEFECTIVE_IMAGE, 1, kDefective, 255, 0, kDefective},
    // An LZW code size of 12: codes would be 13 bits wide.
    {"decode_code_size_12", DEC_ERR_DEFECTIVE_IMAGE, 1, kDefective, 255, 255, kDefective},
    // Codes clear, 1, end: the end code after one pixel of four.
    {"decode_end_code_before_the_last_pixel", DEC_ERR_EARLY_EOF, 1, kEarlyEnd, 255, 0, kEarlyEnd},
    // A sub-block of 5 bytes with one there, then the end of the file.
    {"decode_sub_block_shorter_than_its_length", DEC_ERR_READ, 1, kReadFailed, 255, 0, kReadFailed},
    // The decoder fuzz target's find: an image 60517 pixels wide, wider
    // than the target's 4097-byte row buffer, whose row asked for with
    // length 0 (a whole row) overran it; its data then ends too early.
    {"fuzz_decode_whole_row_request_wider_than_4k", DEC_ERR_READ, 1, kReadFailed, 254, 254, kNotConfined},
    // Left 65535 and width 65535 on a 65535 x 1 screen: the sum passes 16
    // bits, and must not wrap to a place inside the screen.
    {"image_edge_sum_past_16_bits", DEC_ERR_READ, 1, kReadFailed, 254, 254, kNotConfined},
    // An image at column 65535 of a 4-pixel screen.
    {"image_left_past_16_bits", 0, 0, "", 254, 254, kNotConfined},
    // An image of 4 columns and no rows, its data never asked for (gifinfo
    // used to ask for one whole row of it), then a 4 x 1 image.
    {"image_without_pixels_is_read_past", 0, 0, "", 0, 0, ""},
    // The same with an interlaced image of no columns.
    {"interlaced_image_without_pixels_is_read_past", 0, 0, "", 0, 0, ""},
};

void PrintTo(const Regression &r, std::ostream *out) { *out << r.file; }

std::string PathOf(const Regression &r) { return RegressionPath(std::string(r.file) + ".gif"); }

// The run's standard error holds `says` (or is empty when `says` is).
[[maybe_unused]] ::testing::AssertionResult Says(const RunResult &run, const std::string &says) {
    if (says.empty() ? run.err.empty() : run.err.find(says) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "standard error \"" << run.err << "\", expected \"" << says << "\"";
}

class Replay : public ::testing::TestWithParam<Regression> {
  protected:
    RunResult Run(const std::string &program, std::vector<std::string> args) {
        return RunProgram({.program = program,
                           .args = std::move(args),
                           .env = {{"PIXKIT_KEYS", "esc"}},
                           .display = dir_.Path("display")});
    }
    ScratchDir dir_;
};

TEST_P(Replay, TheDecoderEndsWithItsResult) {
    const GifContents read = ReadGifFile(PathOf(GetParam()));
    EXPECT_EQ(read.error, GetParam().decoder) << read.failure;
    if (GetParam().decoder == 0) {
        EXPECT_EQ(read.failure, "");
    }
}

TEST_P(Replay, GifinfoEndsWithItsStatus) {
#ifdef PIXKIT_GIFINFO_PROGRAM
    const RunResult run = Run(PIXKIT_GIFINFO_PROGRAM, {PathOf(GetParam())});
    EXPECT_EQ(run.status, GetParam().gifinfo);
    EXPECT_TRUE(Says(run, GetParam().gifinfo_says));
#else
    GTEST_SKIP() << "gifinfo is not built";
#endif
}

TEST_P(Replay, TheViewersEndWithTheirStatus) {
#ifdef PIXKIT_VIEWERS
    const RunResult monovue = Run(MonovuePath(), {"-q", PathOf(GetParam())});
    EXPECT_EQ(monovue.status, GetParam().monovue);
    EXPECT_TRUE(Says(monovue, GetParam().viewers_say));
    const RunResult multivue = Run(MultivuePath(), {"-q", PathOf(GetParam())});
    EXPECT_EQ(multivue.status, GetParam().multivue);
    EXPECT_TRUE(Says(multivue, GetParam().viewers_say));
#else
    GTEST_SKIP() << "the viewers are not built";
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, Replay, ::testing::ValuesIn(kRegressions),
                         [](const auto &info) { return std::string(info.param.file); });

TEST(Regressions, EveryFileHasItsExpectations) {
    std::set<std::string> listed, present;
    for (const Regression &r : kRegressions) listed.insert(std::string(r.file) + ".gif");
    for (const auto &entry : std::filesystem::directory_iterator(RegressionPath("")))
        if (entry.path().extension() == ".gif") present.insert(entry.path().filename().string());
    EXPECT_EQ(present, listed);
}

} // namespace
} // namespace pixkit::test
