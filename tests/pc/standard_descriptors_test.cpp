// The programs started with standard input, output or error closed (as
// `2>&-` leaves them): no file of the virtual PC, and no file of the user,
// gets a standard descriptor's number and with it the program's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace pixkit::test {
namespace {

// Starts the programs with some standard descriptors closed and checks which files their output
// reached. A newly opened file gets the lowest free descriptor number, so with 2 closed a display
// or tone log could become standard error and receive the messages. The first test looks for such
// damage in the display, the tone log and the picture. The second checks that pcscreen reports
// output it could not write and leaves the display alone.
std::string Pcscreen() { return PcscreenPath(); }

TEST(StandardDescriptors, ClosedOnesTakeNoFileAndNoMessageGoesIntoOne) {
    ScratchDir dir;
    const std::string picture = BinaryPath("testpictures/photo-320x200.gif");
    const std::string original = ReadFile(picture);
    // An unreadable picture must stop the test here, or the comparison at the end could match
    // nothing with nothing.
    ASSERT_FALSE(original.empty()) << picture;
    struct Case {
        const char *what;
        std::string program;
        std::vector<std::string> args;
        bool piped; // the picture on standard input, else named
        std::vector<int> closed;
    } cases[] = {
        {"monovue 2>&-", MonovuePath(), {}, true, {2}},
        {"multivue 2>&-", MultivuePath(), {"-u", "SVGA256.2"}, true, {2}},
        {"monovue 1>&- 2>&-", MonovuePath(), {}, true, {1, 2}},
        {"multivue 1>&- 2>&-", MultivuePath(), {"-u", "SVGA256.2"}, true, {1, 2}},
        {"monovue FILE <&- 1>&- 2>&-", MonovuePath(), {picture}, false, {0, 1, 2}},
        {"multivue FILE <&- 2>&-", MultivuePath(), {"-u", "SVGA256.2", picture}, false, {0, 2}},
    };
    for (const Case &c : cases) {
        const std::string display = dir.Path("display"), tones = dir.Path("tones");
        // Both files are removed so that each case makes its own; one left by an earlier case
        // could hide that this one went wrong.
        std::remove(display.c_str());
        std::remove(tones.c_str());
        const RunResult r = RunProgram({.program = c.program,
                                        .args = c.args,
                                        .env = {{"PIXKIT_KEYS", "esc"}, {"PIXKIT_TONES", tones}},
                                        .display = display,
                                        .stdin_file = c.piped ? picture : "",
                                        .closed = c.closed});
        EXPECT_EQ(r.status, 0) << c.what;
        // A stray message would most likely land at the start of the file, over these eight bytes.
        EXPECT_EQ(ReadFile(display).substr(0, 8), "PIXKITDS") << c.what << ": the display was written over";
        const RunResult state = RunProgram({.program = Pcscreen(), .args = {"--state"}, .display = display});
        EXPECT_EQ(state.status, 0) << c.what << ": " << state.err;
        const std::string log = ReadFile(tones);
        // A tone log holds only digits, spaces and line ends, so a single letter from a message
        // gives it away.
        EXPECT_EQ(log.find_first_not_of("0123456789 \n"), std::string::npos) << c.what << ": the tone log holds\n"
                                                                             << log;
        EXPECT_TRUE(ReadFile(picture) == original) << c.what << ": the picture was written";
    }
}

// pcscreen's output that cannot be written (a full disk, a closed standard
// output) is a failure it reports; the display is never written instead.
TEST(StandardDescriptors, PcscreensLostOutputIsAFailure) {
    ScratchDir dir;
    const std::string display = dir.Path("display");
    // The display has to exist first: without one pcscreen adds its own message about a blank
    // screen, and the exact comparison of standard error would fail.
    ASSERT_EQ(RunProgram({.program = BinaryPath("tests/pc/pc_drawer"), .args = {"9", "2"}, .display = display}).status, 0);
    const std::string before = ReadFile(display);
    struct Case {
        const char *what;
        std::string option, out;
        // With 0 and 1 both closed, the second file opened could take number 1, so this case tries
        // a display opened after another file.
        std::vector<int> closed;
        std::string error;
    } cases[] = {
        {"--text >/dev/full", "--text", "/dev/full", {}, "No space left on device"},
        {"--state >/dev/full", "--state", "/dev/full", {}, "No space left on device"},
        {"--help >/dev/full", "--help", "/dev/full", {}, "No space left on device"},
        {"--text >&-", "--text", "", {1}, "Bad file descriptor"},
        {"--state <&- >&-", "--state", "", {0, 1}, "Bad file descriptor"},
    };
    for (const Case &c : cases) {
        const RunResult r = RunProgram(
            {.program = Pcscreen(), .args = {c.option}, .display = display, .stdout_file = c.out, .closed = c.closed});
        EXPECT_EQ(r.status, 1) << c.what;
        // The reason is the system's own text: /dev/full fails each write for lack of space, and a
        // closed descriptor is a bad one.
        EXPECT_EQ(r.err, "pcscreen: cannot write the standard output: " + c.error + "\n") << c.what;
        EXPECT_TRUE(ReadFile(display) == before) << c.what << ": the display was written";
    }
}

} // namespace
} // namespace pixkit::test
