// The terminal monitor trusts a terminal's answers only within sane
// bounds: a terminal (or anything on the other end of the pseudo-terminal)
// that claims enormous cells gets a picture of a sane size, drawn at once,
// and Escape still ends the viewer promptly with the terminal given back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "live_support.h"
#include "terminal_pty.h"

namespace pixkit::test {
namespace {

// The width and height of the first kitty or sixel picture in `written`
// (0 x 0 while there is none).
std::pair<long, long> PictureSize(const std::string &written) {
    const std::size_t kitty = written.find("\x1b_Ga=T");
    if (kitty != std::string::npos) {
        const std::size_t s = written.find(",s=", kitty), v = written.find(",v=", kitty);
        if (s == std::string::npos || v == std::string::npos) return {0, 0};
        return {std::atol(written.c_str() + s + 3), std::atol(written.c_str() + v + 3)};
    }
    const std::size_t sixel = written.find("\x1bP");
    const std::size_t raster = sixel == std::string::npos ? sixel : written.find('"', sixel);
    if (raster == std::string::npos) return {0, 0};
    long aspect_y = 0, aspect_x = 0, width = 0, height = 0; // "Pan;Pad;Ph;Pv
    if (std::sscanf(written.c_str() + raster, "\"%ld;%ld;%ld;%ld", &aspect_y, &aspect_x, &width, &height) != 4)
        return {0, 0};
    return {width, height};
}

struct Claim {
    const char *name;
    std::string answer; // to the start-up query
};
void PrintTo(const Claim &claim, std::ostream *out) { *out << claim.name; }

class TerminalAnswersTest : public ::testing::TestWithParam<Claim> {
  protected:
    void SetUp() override {
        if (FindProgram("stty").empty()) GTEST_SKIP() << "needs stty";
        WriteBlocksPicture(dir_.Path("picture.gif"), 9, 3);
    }
    ScratchDir dir_;
};

TEST_P(TerminalAnswersTest, EnormousCellsGiveASanePictureAndEscapeStillEndsTheViewer) {
    Pty pty;
    ASSERT_TRUE(pty.ready());
    const std::string before = pty.Settings();
    const pid_t pid = StartViewerOnPty(pty, dir_, dir_.Path("picture.gif"), {{"PIXKIT_TERMINAL", "auto"}});
    ASSERT_GT(pid, 0);
    std::string written;
    ASSERT_TRUE(WaitUntil([&] { written += pty.Drain(); return written.find("\x1b[c") != std::string::npos; }, 20));
    pty.Type(GetParam().answer);
    std::pair<long, long> size;
    EXPECT_TRUE(WaitUntil(
        [&] {
            written += pty.Drain();
            size = PictureSize(written);
            return size.first > 0;
        },
        20))
        << "no picture";
    EXPECT_LE(size.first, 2048);
    EXPECT_LE(size.second, 2048);
    pty.Type("\x1b");
    EXPECT_EQ(WaitDraining(pid, pty, &written, 5), 0) << "Escape did not end the viewer promptly";
    EXPECT_EQ(pty.Settings(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Claims, TerminalAnswersTest,
    ::testing::Values(Claim{"Sixel65535", "\x1b[6;65535;65535t\x1b[?62;4c"},
                      Claim{"Sixel30000", "\x1b[6;30000;30000t\x1b[?62;4c"},
                      Claim{"Kitty65535", "\x1b_Gi=31;OK\x1b\\\x1b[6;65535;65535t\x1b[?62c"}),
    [](const ::testing::TestParamInfo<Claim> &info) { return std::string(info.param.name); });

} // namespace
} // namespace pixkit::test
