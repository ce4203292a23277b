// monovue's command line, its reading of the stream and its exit statuses,
// each with the exact text it prints: the real program on files the tests
// write.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "monovue_session.h"

namespace monovue_test {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// What PrintGifError prints for `code`.
std::string LibraryMessage(int16_t code) {
    const int16_t saved = _GifError;
    _GifError = code;
    CaptureStderr();
    PrintGifError();
    _GifError = saved;
    return GetCapturedStderr();
}

std::string ProgramMessage(const std::string &text) { return "\nMonovue: " + text + "\n"; }

// Runs monovue with `args` as they stand (no file added), in `dir`.
RunResult RunArgs(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {},
                  const std::string &stdin_file = "") {
    RunOptions opt;
    opt.program = MonovuePath();
    opt.args = args;
    opt.env = env;
    opt.stdin_file = stdin_file;
    opt.display = ProcessDisplay();
    return RunProgram(opt);
}

// A small valid file: a 4 x 2 screen, a global map of two entries (black,
// white), one image. Its first record starts at byte 19.
TestGif SmallGif() { return PlainGif(4, 2, {255, 255, 255}); }
constexpr std::size_t kFirstRecord = 6 + 7 + 6; // header, screen descriptor, map

class CommandLine : public ::testing::Test {
  protected:
    std::string Path(const std::string &name) const { return dir_.Path(name); }
    std::string Small() {
        const std::string p = Path("small.gif");
        WriteTestGif(p, SmallGif());
        return p;
    }
    ScratchDir dir_;
};

// ------------------------------------------------ the exit-status table

TEST_F(CommandLine, ParserErrorPrintsItsMessageAndTheUsageLine) {
    const RunResult r = RunArgs({"-x", Small()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error in command line parsing - Undefined option Found - '-x'.\n" + kUsage);
    // A parser error wins over -h.
    const RunResult with_help = RunArgs({"-h", "-d"});
    EXPECT_EQ(with_help.status, 1);
    EXPECT_EQ(with_help.err, "Error in command line parsing - Failed on reading number - '-d'.\n" + kUsage);
    EXPECT_EQ(with_help.out, "");
}

TEST_F(CommandLine, TwoFilesAreRefusedUnlessHelpIsAsked) {
    const RunResult r = RunArgs({Small(), Small()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, ProgramMessage("Error in command line parsing - one GIF file please.") + kUsage);

    const RunResult help = RunArgs({"-h", Small(), Small()});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(std::regex_match(help.err, std::regex("Monovue Version 1\\.2,\t[A-Z][a-z]{2} [ 0-9]\\d \\d{4}, "
                                                      "\\d\\d:\\d\\d:\\d\\d\n" +
                                                      std::regex_replace(kUsage, std::regex(R"([\[\]\-.])"), R"(\$&)"))))
        << help.err;
}

TEST_F(CommandLine, HelpPrintsTheBannerAndTheUsageLine) {
    const RunResult r = RunArgs({"-h"});
    EXPECT_EQ(r.status, 0);
    ASSERT_GT(r.err.size(), kUsage.size());
    EXPECT_EQ(r.err.substr(0, 21), "Monovue Version 1.2,\t");
    EXPECT_EQ(r.err.substr(r.err.size() - kUsage.size()), kUsage);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2);
    EXPECT_EQ(r.out, "");
}

TEST_F(CommandLine, BadOptionValuesEndWithStatus253) {
    const std::string file = Small();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-t", "101"}, "Threshold not in 0..100 percent."},
        {{"-t", "-1"}, "Threshold not in 0..100 percent."},
        {{"-z", "0"}, "Zoom factor must be 1 or more."},
        {{"-z", "-2"}, "Zoom factor must be 1 or more."},
    };
    for (Case &c : cases) {
        c.args.push_back(file);
        const RunResult r = RunArgs(c.args);
        EXPECT_EQ(r.status, 253) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, ProgramMessage(c.message)) << c.args[0] << " " << c.args[1];
    }
}

TEST_F(CommandLine, LibraryFailuresPrintTheLibraryMessageAndEndWith255) {
    const std::string good = ReadFile(Small());
    TestGif with_comment = SmallGif();
    with_comment.comments = {"a comment of some length"};
    WriteTestGif(Path("comment.gif"), with_comment);
    const std::string commented = ReadFile(Path("comment.gif"));
    ASSERT_EQ(commented[kFirstRecord], '\x21');
    ASSERT_EQ(good[kFirstRecord], '\x2C');

    struct Case {
        const char *what;
        std::string bytes; // empty: the file does not exist
        int16_t code;
    } cases[] = {
        {"no such file", "", DEC_ERR_OPEN},
        {"not a GIF", "PNG\r\n\x1a\n and more bytes", DEC_ERR_NOT_GIF},
        {"ends after the screen", good.substr(0, kFirstRecord), DEC_ERR_READ},
        {"unknown record", good.substr(0, kFirstRecord) + "\x99", DEC_ERR_BAD_RECORD},
        {"ends in the image descriptor", good.substr(0, kFirstRecord + 5), DEC_ERR_READ},
        {"ends in the image data", good.substr(0, kFirstRecord + 10 + 2), DEC_ERR_READ},
        {"ends in the extension's first block", commented.substr(0, kFirstRecord + 4), DEC_ERR_READ},
        {"ends after the extension's first block", commented.substr(0, kFirstRecord + 3 + 24), DEC_ERR_READ},
    };
    for (const Case &c : cases) {
        const std::string path = Path(std::string("broken-") + std::to_string(&c - cases) + ".gif");
        if (!c.bytes.empty()) WriteBytes(path, c.bytes);
        const RunResult r = RunArgs({"-q", path});
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.err, LibraryMessage(c.code)) << c.what;
    }
}

TEST_F(CommandLine, AScreenThatCannotBeHeldEndsWithTheMemoryMessage) {
    // A screen descriptor of width 0: a row of no bytes counts as a failure.
    std::string zero_width = ReadFile(Small());
    zero_width[6] = zero_width[7] = 0;
    WriteBytes(Path("zero.gif"), zero_width);
    const RunResult zero = RunArgs({"-q", Path("zero.gif")});
    EXPECT_EQ(zero.status, 253);
    EXPECT_EQ(zero.err, ProgramMessage("Failed to allocate memory required, aborted."));
    std::string zero_height = ReadFile(Small()); // and one of height 0
    zero_height[8] = zero_height[9] = 0;
    WriteBytes(Path("flat.gif"), zero_height);
    const RunResult flat = RunArgs({"-q", Path("flat.gif")});
    EXPECT_EQ(flat.status, 253);
    EXPECT_EQ(flat.err, ProgramMessage("Failed to allocate memory required, aborted."));

    // 320 x 200 needs 64000 bytes of rows and a table of 200 row references.
    WriteTestGif(Path("big.gif"), NoiseGif(320, 200));
    const RunResult small_heap = RunArgs({"-q", Path("big.gif")}, {{"PIXKIT_MEMORY", "60K"}});
    EXPECT_EQ(small_heap.status, 253);
    EXPECT_EQ(small_heap.err, ProgramMessage("Failed to allocate memory required, aborted."));
    const RunResult enough = RunArgs({"-q", Path("big.gif")}, {{"PIXKIT_MEMORY", "70K"}});
    EXPECT_EQ(enough.status, 0) << enough.err;
}

TEST_F(CommandLine, AnImageBeyondTheScreenIsRefusedWithItsNumber) {
    TestGif gif = NoiseGif(40, 30);
    gif.images.push_back(NoiseImage(30, 20, 10, 10, 8, 3)); // touches the right and bottom edges: fine
    gif.images.push_back(NoiseImage(31, 0, 10, 5, 8, 4));   // one column too far
    WriteTestGif(Path("beyond.gif"), gif);
    const RunResult r = RunArgs({"-q", Path("beyond.gif")});
    EXPECT_EQ(r.status, 254);
    EXPECT_EQ(r.err, "Image 3 is not confined to screen dimension, aborted\n");

    gif.images.back() = NoiseImage(0, 21, 10, 10, 8, 4); // one row too low
    WriteTestGif(Path("lower.gif"), gif);
    const RunResult lower = RunArgs({"-q", Path("lower.gif")});
    EXPECT_EQ(lower.status, 254);
    EXPECT_EQ(lower.err, "Image 3 is not confined to screen dimension, aborted\n");

    gif.images.pop_back();
    WriteTestGif(Path("inside.gif"), gif);
    EXPECT_EQ(RunArgs({"-q", Path("inside.gif")}).status, 0);
}

TEST_F(CommandLine, ImageFieldsAtTheFormatsLimitsDoNotWrapAround) {
    // A 65535 x 1 screen; an image descriptor with left 65535 and width
    // 65535 (their sum passes 16 bits; as 16-bit values it would wrap).
    const RunResult r = RunArgs({"-q", pixkit::test::RegressionPath("image_edge_sum_past_16_bits.gif")});
    EXPECT_EQ(r.status, 254);
    EXPECT_EQ(r.err, "Image 1 is not confined to screen dimension, aborted\n");
}

TEST_F(CommandLine, NoHerculesGraphicsEndsWith253) {
    const RunResult r = RunArgs({"-q", Small()}, {{"PIXKIT_ADAPTER", "none"}});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err, ProgramMessage("Graphics System Error (No Hercules!?)."));
}

TEST_F(CommandLine, ANormalRunPrintsTheProgressOfEveryRow) {
    TestGif gif = SmallGif();
    gif.width = 6;
    gif.height = 5;
    TestImage interlaced = NoiseImage(1, 0, 3, 5, 1, 9);
    interlaced.interlaced = true;
    gif.images = {NoiseImage(2, 1, 4, 2, 1, 8), interlaced};
    WriteTestGif(Path("two.gif"), gif);
    const RunResult r = RunArgs({Path("two.gif")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\nMonovue: Image 1 at (2, 1) [4x2]:     \b\b\b\b0   \b\b\b\b1   "
                     "\nMonovue: Image 2 at (1, 0) [3x5]:     \b\b\b\b0   \b\b\b\b1   \b\b\b\b2   \b\b\b\b3   "
                     "\b\b\b\b4   ");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(RunArgs({"-q", Path("two.gif")}).err, "");
}

TEST_F(CommandLine, ExtensionsAndAFileWithoutImagesAreFine) {
    TestGif gif;
    gif.width = 8;
    gif.height = 4;
    gif.bits = 1;
    gif.palette = {{0, 0, 0}, {255, 255, 255}};
    gif.comments = {"first", std::string(600, 'x')}; // a comment of several sub-blocks
    // The display phase still runs and shows the background only: dark,
    // or lit over the logical screen's area when inverted.
    gif.background = 1;
    for (const char *invert : {"-i", "-i-"}) {
        const Outcome o = RunMonovue(gif, Keys({"-q", invert}, ""));
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.run.err, "");
        const Logical l = Compose(gif);
        Settings s;
        s.invert = std::string(invert) == "-i";
        EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, s, FirstView(l, 1)))) << invert;
        EXPECT_EQ(o.tones, "500 10\n2000 200\n");
    }
}

TEST_F(CommandLine, ImagesWithoutPixelsAreReadPastToTheNextImage) {
    // An image of no rows and one of no columns, each followed by data
    // sub-blocks, then a real image: all three are read and the last shown.
    TestGif gif = NoiseGif(320, 200);
    const TestImage last = gif.images.back();
    gif.images = pixkit::test::ImagesWithoutPixels(last);
    gif.images.push_back(last);
    const Outcome o = RunMonovue(gif, Keys({"-q"}, "esc"));
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    const Logical l = Compose(gif);
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, {}, FirstView(l, 1))));
}

TEST_F(CommandLine, TheStreamIsReadFromStandardInputWithoutAFile) {
    Session s = Keys({"-q"}, "esc");
    s.from_stdin = true;
    const Outcome o = RunMonovue(NoiseGif(320, 200), s);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    const Logical l = Compose(NoiseGif(320, 200));
    EXPECT_TRUE(SamePicture(PictureOf(o.page0), Render(l, {}, FirstView(l, 1))));
}

} // namespace
} // namespace monovue_test
