// gifinfo as its users run it: its help, its command-line errors, and the
// records of a file and of standard input.
#include <gtest/gtest.h>

#include "run_program.h"
#include "test_gif.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using pixkit::test::RunProgram;
using pixkit::test::RunResult;
using pixkit::test::ScratchDir;

RunResult Gifinfo(const ScratchDir &dir, std::vector<std::string> args, const std::string &stdin_file = "") {
    return RunProgram({.program = PIXKIT_GIFINFO_PROGRAM,
                       .args = std::move(args),
                       .display = dir.Path("display"),
                       .stdin_file = stdin_file,
                       .cwd = dir.Path()});
}

// -h and --help print the usage and what the program does, on standard
// output, and open no file of that name; any other option, or a second
// file, is a usage error.
TEST(Gifinfo, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool help;
    } cases[] = {
        {{"-h"}, 0, true},
        {{"--help"}, 0, true},
        {{"-x"}, 2, false},
        {{"--list"}, 2, false},
        {{"a.gif", "b.gif"}, 2, false},
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        const RunResult r = Gifinfo(dir, c.args);
        const std::string what = c.args[0];
        EXPECT_EQ(r.status, c.status) << what;
        const std::string &usage = c.help ? r.out : r.err;
        EXPECT_EQ(usage.rfind("usage: gifinfo [FILE.gif]\n", 0), 0u) << what << ": " << usage;
        if (c.help) {
            EXPECT_NE(r.out.find("standard input"), std::string::npos) << what;
            EXPECT_EQ(r.err, "") << what;
            EXPECT_EQ(r.out.find("PIXKIT error"), std::string::npos) << what;
        } else {
            EXPECT_EQ(r.out, "") << what;
        }
    }
}

// The same records from a file and from standard input; a missing file is
// the library's open failure.
TEST(Gifinfo, PrintsTheRecords) {
    ScratchDir dir;
    pixkit::test::TestGif gif = pixkit::test::TwoColourGif(4, 2, [](int32_t x, int32_t y) { return (x + y) % 2 == 1; });
    gif.comments = {"hello"};
    const std::string path = dir.Path("two-rows.gif");
    pixkit::test::WriteTestGif(path, gif);

    const RunResult named = Gifinfo(dir, {path});
    EXPECT_EQ(named.status, 0) << named.err;
    for (const char *line : {"screen 4x2", "global colour map: 2 entries, first #000000",
                             "extension 0xFE: 1 sub-blocks, 5 bytes", "image 1 at (0, 0) [4x2]",
                             "trailer after 1 image(s)"})
        EXPECT_NE(named.out.find(line), std::string::npos) << line << " in\n" << named.out;

    const RunResult piped = Gifinfo(dir, {}, path);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, named.out);

    const RunResult missing = Gifinfo(dir, {dir.Path("missing.gif")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "\nPIXKIT error: Failed to open given file.\n");
}

// A file cut short anywhere is the library's failure, with the stream
// closed (the sanitizer build finds nothing left).
TEST(Gifinfo, AFileCutShortFailsAndLeavesNothingOpen) {
    ScratchDir dir;
    pixkit::test::TestGif gif = pixkit::test::TwoColourGif(16, 4, [](int32_t, int32_t) { return true; });
    gif.comments = {"a comment"};
    const std::string whole = dir.Path("whole.gif");
    pixkit::test::WriteTestGif(whole, gif);
    const std::string bytes = pixkit::test::ReadFile(whole);
    for (std::size_t length = 14; length < bytes.size() - 1; length += 3) {
        const std::string cut = dir.Path("cut.gif");
        pixkit::test::WriteBytes(cut, bytes.substr(0, length));
        const RunResult r = Gifinfo(dir, {cut});
        EXPECT_EQ(r.status, 1) << length << " bytes: " << r.err;
        EXPECT_NE(r.err.find("PIXKIT error"), std::string::npos) << length << " bytes";
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << length << " bytes";
    }
}

// Output that cannot be written (a full disk, a closed standard output)
// is a failure that gifinfo reports.
TEST(Gifinfo, LostOutputIsAFailure) {
    ScratchDir dir;
    pixkit::test::TestGif gif = pixkit::test::TwoColourGif(4, 2, [](int32_t x, int32_t y) { return (x + y) % 2 == 1; });
    const std::string path = dir.Path("small.gif");
    pixkit::test::WriteTestGif(path, gif);
    const std::string original = pixkit::test::ReadFile(path);
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string out;
        std::vector<int> closed;
        std::string error;
    } cases[] = {
        {"records >/dev/full", {path}, "/dev/full", {}, "No space left on device"},
        {"help >/dev/full", {"--help"}, "/dev/full", {}, "No space left on device"},
        {"records >&-", {path}, "", {1}, "Bad file descriptor"},
    };
    for (const Case &c : cases) {
        const RunResult r = RunProgram({.program = PIXKIT_GIFINFO_PROGRAM,
                                        .args = c.args,
                                        .display = dir.Path("display"),
                                        .stdout_file = c.out,
                                        .closed = c.closed});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "gifinfo: cannot write the standard output: " + c.error + "\n") << c.what;
    }
    EXPECT_TRUE(pixkit::test::ReadFile(path) == original);
}

} // namespace
