// Messages that name a path from the set-up show its control bytes (and
// bytes past ASCII) as \xNN, as the settings' messages show a bad value.
#include <gtest/gtest.h>

#include <fstream>

#include "run_program.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

// Runs programs with paths that hold control bytes or bytes past ASCII, and compares the whole of
// standard error with the expected text. Each case sets one variable to the raw path and spells
// its message with \xNN, so a single byte let through unescaped fails it.
TEST(PathMessages, ShowControlBytesEscaped) {
    ScratchDir dir;
    WriteTestGif(dir.Path("small.gif"), TwoColourGif(8, 8, [](int32_t, int32_t) { return true; }));
    // The file needs content: an empty one would be made into a display instead of being refused.
    std::ofstream(dir.Path("notes\r\x1b[2J.txt")) << "notes";
    const std::string drawer = BinaryPath("tests/pc/pc_drawer");
    struct Case {
        const char *what;
        std::string program;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        // Compared whole, program prefix and newline included. In the first case it names the
        // folder that cannot be made, ending in sub\x07, not the display file inside it.
        std::string err;
    } cases[] = {
        {"a display that cannot be made", drawer, {"9", "2"},
         {{"PIXKIT_DISPLAY", dir.Path("gone\x1b[31m/sub\a/display")}},
         "pixkit: PIXKIT_DISPLAY: cannot create " + dir.Path("gone\\x1b[31m/sub\\x07") +
             ": No such file or directory\n"},
        {"a file that is no display", drawer, {"9", "2"}, {{"PIXKIT_DISPLAY", dir.Path("notes\r\x1b[2J.txt")}},
         "pixkit: PIXKIT_DISPLAY: " + dir.Path("notes\\x0d\\x1b[2J.txt") +
             " is not a pixkit display (it is left as it is; name another file, or remove it)\n"},
        {"a tone log that cannot be opened", MonovuePath(), {"-q", dir.Path("small.gif")},
         {{"PIXKIT_TONES", dir.Path("gone\a/t\xc3\xb6ne")}},
         "pixkit: PIXKIT_TONES: cannot open " + dir.Path("gone\\x07/t\\xc3\\xb6ne") + ": No such file or directory\n"},
        {"pcscreen with no display yet", PcscreenPath(), {"--state"},
         {{"PIXKIT_DISPLAY", dir.Path("new\x1b]0;title\a")}},
         "pcscreen: there is no display at " + dir.Path("new\\x1b]0;title\\x07") + " yet: its screen is blank\n"},
    };
    for (const Case &c : cases) {
        // The tone log case sets no PIXKIT_DISPLAY in its env, so it needs the plain display path
        // given here to get as far as opening the log.
        const RunResult r =
            RunProgram({.program = c.program, .args = c.args, .env = c.env, .display = dir.Path("display")});
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

} // namespace
} // namespace pixkit::test
