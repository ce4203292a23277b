// multivue's command line, driver choice and exit statuses, run by row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "multivue_session.h"
#include "reference_drawing.h"

namespace multivue::test {
namespace {

// A small 2-colour picture every graphics mode can show.
std::string SmallGif(const Session &s) { return s.Gif(PictureGif(PatternPicture(8, 4, 2), 1)); }

TEST(MultivueCommandLine, ParserErrorsAndFileCount) {
    const std::string usage = kUsage;
    ASSERT_NE(usage.find("Usage: Multivue"), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // before the usage line
    } cases[] = {
        {{"-x"}, 1, "Error in command line parsing - Undefined option Found - '-x'.\n"},
        {{"-z"}, 1, "Error in command line parsing - Failed on reading number - '-z'.\n"},
        {{"a.gif", "b.gif"}, 1, "\nMultivue: Error in command line parsing - one GIF file please.\n"},
        // A parser error wins over -h.
        {{"-h", "-x"}, 1, "Error in command line parsing - Undefined option Found - '-x'.\n"},
    };
    for (const Case &c : cases) {
        Session s;
        RunResult r = s.Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.err, c.err + usage) << c.args[0];
        EXPECT_EQ(r.out, "");
    }
}

TEST(MultivueCommandLine, HelpPrintsBannerAndUsage) {
    const std::string usage = kUsage;
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-h"}, {"-h", "a.gif", "b.gif"}}) {
        Session s;
        RunResult r = s.Run(args);
        EXPECT_EQ(r.status, 0);
        const std::string banner = "Multivue Version 1.2,\t";
        ASSERT_EQ(r.err.rfind(banner, 0), 0u) << r.err;
        const auto line_end = r.err.find('\n');
        EXPECT_GT(line_end, banner.size());  // the build date and time
        EXPECT_EQ(r.err.substr(line_end + 1), usage);
    }
}

// More images than a signed 16-bit count holds: the progress text counts on.
TEST(MultivueCommandLine, ProgressCountsPast32767Images) {
    Session s;
    TestGif gif{.width = 8, .height = 8, .bits = 1, .palette = {{0, 0, 0}, {255, 255, 255}}};
    gif.images.assign(32769, TestImage{.left = 1, .top = 2, .width = 1, .height = 1, .pixels = {1}});
    RunResult r = s.Run({s.Gif(gif)}, "esc");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Image 32768 at (1, 2) [1x1]:"), std::string::npos);
    EXPECT_NE(r.err.find("Image 32769 at (1, 2) [1x1]:"), std::string::npos);
    EXPECT_EQ(r.err.find("Image -"), std::string::npos);
}

TEST(MultivueCommandLine, ZoomBelowOneIsRefused) {
    for (const char *zoom : {"0", "-2", "65536"}) {  // 65536 keeps its low 16 bits: 0
        Session s;
        RunResult r = s.Run({"-z", zoom, SmallGif(s)});
        EXPECT_EQ(r.status, 253) << zoom;
        EXPECT_EQ(r.err, "\nMultivue: Zoom factor [-z] must be 1 or more.\n") << zoom;
    }
}

TEST(MultivueCommandLine, DetectedAdapters) {
    struct Case {
        const char *adapter;
        int status;
        std::string err;
        std::string driver, mode, size;  // for the runs that show the picture
    } cases[] = {
        {"cga", 0, "", "1", "4", "640x200"},
        {"mcga", 253, "\nMultivue: Requested graphic device is not supported.\n", "", "", ""},
        {"ega", 0, "", "3", "1", "640x350"},
        {"ega64", 0, "", "4", "1", "640x350"},
        {"egamono", 0, "", "5", "0", "640x350"},
        {"ibm8514", 253, "\nMultivue: Requested graphic device is not supported.\n", "", "", ""},
        {"hercules", 0, "", "7", "0", "720x348"},
        {"att400", 253, "\nMultivue: Requested graphic device is not supported.\n", "", "", ""},
        {"vga", 0, "", "9", "2", "640x480"},
        {"pc3270", 253, "\nMultivue: Requested graphic device is not supported.\n", "", "", ""},
        {"none", 253, "\nMultivue: BGI Auto detect: No graphics device detected.\n", "", "", ""},
    };
    for (const Case &c : cases) {
        Session s;
        RunResult r = s.Run({"-q", SmallGif(s)}, "", {{"PIXKIT_ADAPTER", c.adapter}});
        EXPECT_EQ(r.status, c.status) << c.adapter;
        EXPECT_EQ(r.err, c.err) << c.adapter;
        if (c.status != 0) continue;
        auto state = s.State();
        EXPECT_EQ(state["mode"], "text") << c.adapter;  // graphics mode was left
        EXPECT_EQ(state["driver"], c.driver) << c.adapter;
        EXPECT_EQ(state["graphmode"], c.mode) << c.adapter;
        EXPECT_EQ(state["width"] + "x" + state["height"], c.size) << c.adapter;
    }
}

// The -u forms, with a driver description of the test's own.
TEST(MultivueCommandLine, UserDriverForms) {
    Session s;
    const std::string gif = SmallGif(s);
    std::filesystem::create_directory(s.Path("drivers"));
    std::ofstream(s.Path("drivers/card256.bgi")) << "pixkit-bgi 1\n"
                                                    "device CARD256\n"
                                                    "mode 1 320 200 256\n"
                                                    "mode 2 640 480 256\n";
    const std::string wrong = "\nMultivue: User [-u] BGI specification has wrong format.\n";
    const std::string no_driver = "\nMultivue: Graphics System Error, failed to initialize driver.\n";
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string err;
        std::string size;
    } cases[] = {
        // The directory part replaces -d.
        {{"-d", "/nonexistent", "-u", "drivers/card256.2"}, 0, "", "640x480"},
        {{"-u", "drivers\\card256.1"}, 0, "", "320x200"},
        {{"-u", "drivers/card256.2x"}, 0, "", "640x480"},    // the mode's leading digits
        {{"-u", "drivers/card256..1"}, 0, "", "320x200"},    // empty pieces do not count
        {{"-u", "drivers/card256. +2.7"}, 0, "", "640x480"},
        // Without a directory part -d stays.
        {{"-d", "drivers", "-u", "card256.2"}, 0, "", "640x480"},
        {{"-u", "card256.2"}, 253, no_driver, ""},           // not among the shipped drivers
        {{"-u", "drivers/card256.3"}, 253, no_driver, ""},   // no such mode
        {{"-u", "svga256.2"}, 0, "", "640x480"},          // shipped
        {{"-u", "SVGA16.0"}, 0, "", "800x600"},
        {{"-u", "card256"}, 253, wrong, ""},
        {{"-u", "card256.x"}, 253, wrong, ""},
        {{"-u", "drivers/card256"}, 253, wrong, ""},
        {{"-u", ".2"}, 253, wrong, ""},
        {{"-u", "drivers/"}, 253, wrong, ""},
        {{"-u", "card256.-1"}, 253, wrong, ""},
        // A name longer than the kernel's 32 characters cannot be installed:
        // refused, rather than shown on the detected adapter instead.
        {{"-u", "drivers/" + std::string(33, 'c') + ".2"}, 253, wrong, ""},
        {{"-u", "drivers/" + std::string(32, 'c') + ".2"}, 253, no_driver, ""},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.begin(), "-q");
        args.push_back(gif);
        RunResult r = s.Run(args, "", {}, "", s.Path());
        const std::string what = c.options[c.options.size() - 1];
        EXPECT_EQ(r.status, c.status) << what;
        if (c.err == no_driver)  // after the kernel's own note on what is missing
            EXPECT_TRUE(r.err.ends_with(no_driver)) << what << ": " << r.err;
        else
            EXPECT_EQ(r.err, c.err) << what;
        if (c.status != 0) continue;
        auto state = s.State();
        EXPECT_EQ(state["width"] + "x" + state["height"], c.size) << what;
        EXPECT_GE(std::stoi(state["driver"]), 11) << what;  // a user driver's number
    }
}

TEST(MultivueCommandLine, OpenFailures) {
    Session s;
    RunResult r = s.Run({"-q", s.Path("missing.gif")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nPIXKIT error: Failed to open given file.\n");

    std::ofstream(s.Path("text.gif")) << "not a picture at all";
    r = s.Run({"-q", s.Path("text.gif")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nPIXKIT error: Given file is NOT GIF file.\n");

    // Standard input that is no GIF stream.
    r = s.Run({"-q"}, "", {}, s.Path("text.gif"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nPIXKIT error: Given file is NOT GIF file.\n");
}

TEST(MultivueCommandLine, ImageBeyondTheScreen) {
    Session s;
    TestGif gif{.width = 8, .height = 4, .bits = 1, .palette = PatternPalette(2)};
    gif.images.push_back(TestImage{.left = 0, .top = 0, .width = 8, .height = 4,
                                   .pixels = std::vector<unsigned char>(32, 1)});
    gif.images.push_back(TestImage{.left = 4, .top = 1, .width = 5, .height = 2,
                                   .pixels = std::vector<unsigned char>(10, 0)});
    RunResult r = s.Run({"-q", s.Gif(gif)});
    EXPECT_EQ(r.status, 254);
    EXPECT_EQ(r.err, "Image 2 is not confined to screen dimension, aborted.\n");

    // Too low, and with the progress line that names it first.
    gif.images[1] = TestImage{.left = 0, .top = 3, .width = 2, .height = 2, .pixels = std::vector<unsigned char>(4, 0)};
    r = s.Run({s.Gif(gif)});
    EXPECT_EQ(r.status, 254);
    EXPECT_NE(r.err.find("\nMultivue: Image 2 at (0, 3) [2x2]:     "
                         "Image 2 is not confined to screen dimension, aborted.\n"),
              std::string::npos)
        << r.err;
}

// An image at column 65535 of a 4-pixel screen: its edge does not wrap
// around to a small number, so it is refused instead of written past the
// buffer.
TEST(MultivueCommandLine, ImagePositionsUseTheWholeRange) {
    Session s;
    // A 4 x 2 screen, a 1 x 1 image at (65535, 0).
    RunResult r = s.Run({"-q", pixkit::test::RegressionPath("image_left_past_16_bits.gif")});
    EXPECT_EQ(r.status, 254);
    EXPECT_EQ(r.err, "Image 1 is not confined to screen dimension, aborted.\n");
}

TEST(MultivueCommandLine, MapLargerThanTheDevice) {
    Session s;
    RunResult r = s.Run({"-q", s.Gif(PictureGif(PatternPicture(16, 8, 256), 8))});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err, "\nMultivue: GIF Image color map (256) is too big for device (16).\n\n");
    EXPECT_EQ(s.State()["mode"], "text");  // graphics mode left first
}

TEST(MultivueCommandLine, ProgressAndNormalEnd) {
    Session s;
    TestGif gif = PictureGif(PatternPicture(8, 3, 2), 1);
    gif.comments = {"an extension that is read and ignored"};
    TestImage interlaced{.left = 0, .top = 0, .width = 2, .height = 3, .interlaced = true,
                         .pixels = std::vector<unsigned char>(6, 1)};
    gif.images.push_back(interlaced);
    RunResult r = s.Run({s.Gif(gif)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "\nMultivue: Image 1 at (0, 0) [8x3]:     \b\b\b\b0   \b\b\b\b1   \b\b\b\b2   "
              "\nMultivue: Image 2 at (0, 0) [2x3]:     \b\b\b\b0   \b\b\b\b1   \b\b\b\b2   ");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(s.Tones(), "500 10\n2000 200\n");  // ready, drawn; then Escape
    auto state = s.State();
    EXPECT_EQ(state["mode"], "text");
    EXPECT_EQ(state["textmode"], "3");
}

} // namespace
} // namespace multivue::test
