// gifinfo as its users run it: its help, its command-line errors, and the
// records of a file and of standard input.
#include <gtest/gtest.h>

#include "run_program.h"
#include "test_gif.h"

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
    pixkit::test::TestGif gif{.width = 4, .height = 2, .bits = 1, .palette = {{0, 0, 0}, {255, 255, 255}}};
    gif.images.push_back({.left = 0, .top = 0, .width = 4, .height = 2, .pixels = {0, 1, 0, 1, 1, 0, 1, 0}});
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

} // namespace
