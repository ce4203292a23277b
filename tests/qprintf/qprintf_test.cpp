// Progress printing and its quiet flag.
#include <pixkit/getarg.h>
#include <pixkit/qprintf.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// What one call writes to the error stream; fails if it writes to stdout.
template <class... Args> std::string Printed(const char *format, Args... args) {
    CaptureStdout();
    CaptureStderr();
    GifQprintf(format, args...);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(GetCapturedStdout(), "");
    return err;
}

class Qprintf : public testing::Test {
  protected:
    void SetUp() override { GifQuitePrint = 0; }
    void TearDown() override { GifQuitePrint = 0; }
};

TEST_F(Qprintf, WritesTheTextToTheErrorStreamWithNothingAdded) {
    EXPECT_EQ(Printed("\b\b\b\b%-4d", 7), "\b\b\b\b7   ");
    EXPECT_EQ(Printed("\n%s: Image %d at (%d, %d) [%dx%d]:     ", "Monovue", 1, 0, 0, 640, 480),
              "\nMonovue: Image 1 at (0, 0) [640x480]:     ");
    EXPECT_EQ(Printed("%d%%", 50), "50%");
}

TEST_F(Qprintf, QuietWritesNothingAndFormatsNothing) {
    // The -q flag of a viewer's command line sets the quiet flag.
    char program[] = "Multivue", quiet_word[] = "-q";
    char *argv[] = {program, quiet_word, nullptr};
    int16_t help = 0, files = 0;
    char **first = nullptr;
    ASSERT_EQ(GAGetArgs(2, argv, "Multivue q%- h%- GifFile!*s", &GifQuitePrint, &help, &files, &first), ARG_OK);
    ASSERT_EQ(GifQuitePrint, 1);
    EXPECT_EQ(Printed("\b\b\b\b%-4d", 7), "");
    // The arguments are not even formatted: this pointer is never read.
    EXPECT_EQ(Printed("%s", reinterpret_cast<const char *>(16)), "");
    GifQuitePrint = -3; // any non-zero value is quiet
    EXPECT_EQ(Printed("%d", 1), "");
}

TEST_F(Qprintf, LongTextsAreCutToTheBuffer) {
    const std::string exact(127, 'x');
    EXPECT_EQ(Printed("%s", exact.c_str()), exact);
    EXPECT_EQ(Printed("%s!", exact.c_str()), exact);
    const std::string longer(1000, 'y');
    EXPECT_EQ(Printed("%s", longer.c_str()), longer.substr(0, 127));
}

} // namespace
