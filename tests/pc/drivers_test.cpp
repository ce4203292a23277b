// Driver descriptions, user drivers, linked driver images.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "graphics/driver_file.h"
#include "pc/graphics.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

// The mode DetectMode reports, or -1 for no card. A detection function takes no arguments, so the
// tests steer it through this variable and must set it before each detection.
int g_detected_mode = -1;
int DetectMode() { return g_detected_mode; }
int DetectNothing() { return -1; }

class DriversTest : public PcTest {
protected:
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a driver is looked up.
    void Write(const std::string &name, const std::string &text) { std::ofstream(dir_.Path(name)) << text; }
    // initgraph writes the driver and mode it chose back through its pointers. Here they are
    // copies, so the caller's numbers stay as they were and only the result code comes back.
    int Enter(int driver, int mode, const std::string &path) {
        initgraph(&driver, &mode, path.c_str());
        return graphresult();
    }
};

TEST(DriverDescription, ParsesTheShippedFormat) {
    DriverDescription description;
    std::string message;
    // The text mixes in what a parser has to step over: a comment line, an empty line, a comment
    // after a statement and a carriage return before the newline.
    ASSERT_EQ(ParseDriverDescription("# a card\npixkit-bgi 1\ndevice Card_2\n\nmode 3 800 600 16  # comment\r\n"
                                     "mode 0 1 1 2\n",
                                     "card.bgi", &description, &message),
              grOk)
        << message;
    EXPECT_EQ(description.device, "Card_2");
    ASSERT_EQ(description.modes.size(), 2u);
    // Modes are found by their number, not by their place in the list: 3 comes first in the text,
    // and 1 is missing although there are two modes.
    const ModeInfo *mode = description.FindMode(3);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->width, 800);
    EXPECT_EQ(mode->height, 600);
    EXPECT_EQ(mode->colors, 16);
    EXPECT_EQ(description.FindMode(1), nullptr);
}

TEST(DriverDescription, MalformedDescriptionsSayWhereAndWhat) {
    // Where a message begins with the file name, the number after it is the line of the offending
    // statement. Some rows hold only the telling part of the message, because the check below
    // looks for it anywhere in the text.
    struct Case {
        const char *text;
        int result;
        const char *message;
    } cases[] = {
        {"", grInvalidDriver, "x.bgi:1: empty driver description"},
        {"MZ\x90\n", grInvalidDriver, "x.bgi:1: not a driver description"},
        {"pixkit-bgi 2\n", grInvalidVersion, "x.bgi:1: unknown format version 2"},
        {"pixkit-bgi 1\nmode 0 10 10 2\n", grInvalidDriver, "no device line"},
        {"pixkit-bgi 1\ndevice A\n", grInvalidDriver, "no mode line"},
        {"pixkit-bgi 1\ndevice A B\n", grInvalidDriver, "x.bgi:2: device needs one name"},
        {"pixkit-bgi 1\ndevice bad-name\n", grInvalidDriver, "x.bgi:2: device needs one name"},
        {"pixkit-bgi 1\ndevice A\ndevice B\n", grInvalidDriver, "x.bgi:3: device named twice"},
        {"pixkit-bgi 1\ndevice A\nmode 0 10 10\n", grInvalidDriver, "x.bgi:3: mode needs"},
        {"pixkit-bgi 1\ndevice A\nmode 100 10 10 2\n", grInvalidDriver, "mode number must be 0 to 99"},
        {"pixkit-bgi 1\ndevice A\nmode 0 1601 10 2\n", grInvalidDriver, "mode size must be"},
        {"pixkit-bgi 1\ndevice A\nmode 0 10 0 2\n", grInvalidDriver, "mode size must be"},
        {"pixkit-bgi 1\ndevice A\nmode 0 10 10 8\n", grInvalidDriver, "colours must be 2, 4, 16 or 256"},
        {"pixkit-bgi 1\ndevice A\nmode 0 10 10 -2\n", grInvalidDriver, "colours must be"},
        {"pixkit-bgi 1\ndevice A\nmode 0 10 10 2\nmode 0 20 20 2\n", grInvalidDriver, "x.bgi:4: mode 0 listed twice"},
        {"pixkit-bgi 1\ndevice A\nmodes 0 10 10 2\n", grInvalidDriver, "x.bgi:3: unknown statement \"modes\""},
    };
    for (const Case &c : cases) {
        DriverDescription description;
        std::string message;
        EXPECT_EQ(ParseDriverDescription(c.text, "x.bgi", &description, &message), c.result) << c.text;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << " gave " << message;
    }
    DriverDescription description;
    std::string message;
    // The explicit length of 14 keeps the zero byte after the 13 characters of the first line.
    // Passed as a plain C string, the text would end before it.
    EXPECT_EQ(ParseDriverDescription(std::string_view("pixkit-bgi 1\n\0", 14), "x.bgi", &description, &message),
              grInvalidDriver);
}

TEST_F(DriversTest, ShippedSvgaDriversComeFromTheKernelsOwnDirectory) {
    struct Case {
        const char *name;
        int mode, width, height, colors;
    } cases[] = {{"SVGA256", 0, 320, 200, 256}, {"SVGA256", 1, 640, 400, 256}, {"SVGA256", 2, 640, 480, 256},
                 {"SVGA256", 3, 800, 600, 256}, {"SVGA256", 4, 1024, 768, 256}, {"svga16", 0, 800, 600, 16},
                 {"Svga16", 1, 1024, 768, 16}};
    for (const Case &c : cases) {
        // Installing a name again, in any case, returns the number it already has, so the seven
        // rounds use only two places in the driver table.
        int driver = installuserdriver(c.name, nullptr);
        // Numbers from 11 up belong to user drivers; the first one installed gets 11.
        ASSERT_GE(driver, 11);
        ASSERT_EQ(Enter(driver, c.mode, ""), grOk) << c.name << " " << c.mode;
        EXPECT_EQ(getmaxx(), c.width - 1);
        EXPECT_EQ(getmaxy(), c.height - 1);
        EXPECT_EQ(getmaxcolor(), c.colors - 1);
        EXPECT_EQ(Display().state.memory, Memory::Linear);
    }
    ::testing::internal::CaptureStderr();
    // The table above uses modes 0 and 1 of this driver. Asking for 2 finds the description but
    // not the mode, which is a different error from a missing file.
    EXPECT_EQ(Enter(installuserdriver("SVGA16", nullptr), 2, ""), grInvalidMode);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("SVGA16: no mode 2"), std::string::npos);
}

TEST_F(DriversTest, TheGivenDirectoryComesFirstAndNamesMatchWithoutCase) {
    // The file is named MyCard.BGI and the driver is installed as mycard, so both the name and the
    // extension must match without regard to case.
    Write("MyCard.BGI", "pixkit-bgi 1\ndevice MYCARD\nmode 2 64 48 256\n");
    // Mode 4 is 100 by 50 here and 1024 by 768 in the shipped description, so getmaxx() tells
    // which file was used: 99 or 1023.
    Write("SVGA256.bgi", "pixkit-bgi 1\ndevice SVGA256\nmode 4 100 50 16\n"); // hides the shipped one
    int mine = installuserdriver("mycard", nullptr);
    EXPECT_EQ(Enter(mine, 2, dir_.Path()), grOk);
    EXPECT_EQ(getmaxx(), 63);
    EXPECT_EQ(Enter(installuserdriver("svga256", nullptr), 4, dir_.Path()), grOk);
    EXPECT_EQ(getmaxx(), 99);
    // The driver number is the same kind of handle as before, but the path is now empty. The
    // description is looked up anew for this call and not kept from the last one.
    EXPECT_EQ(Enter(installuserdriver("svga256", nullptr), 4, ""), grOk); // the shipped one again
    EXPECT_EQ(getmaxx(), 1023);
}

TEST_F(DriversTest, MissingAndMalformedDescriptionsAreResultsWithAMessage) {
    ::testing::internal::CaptureStderr();
    // The name is valid and gets a number; the missing file only comes to light when initgraph
    // looks for it.
    EXPECT_EQ(Enter(installuserdriver("nosuch", nullptr), 0, dir_.Path()), grFileNotFound);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("pixkit: graphics driver nosuch: no driver description nosuch.bgi in " + dir_.Path()),
              std::string::npos)
        << err;
    Write("broken.bgi", "pixkit-bgi 1\ndevice BROKEN\nmode zero 10 10 2\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Enter(installuserdriver("broken", nullptr), 0, dir_.Path()), grInvalidDriver);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(dir_.Path("broken.bgi") + ":3: mode number"), std::string::npos) << err;
    Write("huge.bgi", std::string(70000, '#'));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Enter(installuserdriver("huge", nullptr), 0, dir_.Path()), grInvalidDriver);
    ::testing::internal::GetCapturedStderr();
    // Not a plain file: a pipe that nobody writes (it is not waited on) and
    // a directory.
    ASSERT_EQ(mkfifo(dir_.Path("pipe.bgi").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir_.Path("folder.bgi").c_str(), 0700), 0);
    for (const char *name : {"pipe", "folder"}) {
        ::testing::internal::CaptureStderr();
        // Something with the right name exists but cannot be read as a file, so the result is
        // grIOerror and not grFileNotFound.
        EXPECT_EQ(Enter(installuserdriver(name, nullptr), 0, dir_.Path()), grIOerror) << name;
        err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(dir_.Path(std::string(name) + ".bgi") + ": "), std::string::npos) << err;
    }
    // None of the failed attempts may have switched the display to graphics.
    EXPECT_EQ(Display().state.graphics, 0u);
}

TEST_F(DriversTest, DetectionAsksTheUserDriversFirst) {
    Write("card.bgi", "pixkit-bgi 1\ndevice CARD\nmode 0 64 48 256\nmode 1 80 60 16\n");
    // This driver is installed first and answers -1, so detection must go on to the next one and
    // not stop at the first function it asks.
    int nothing = installuserdriver("other", DetectNothing);
    int card = installuserdriver("card", DetectMode);
    EXPECT_EQ(nothing, 11);
    EXPECT_EQ(card, 12);
    g_detected_mode = 1;
    int driver = DETECT, mode = 0;
    // The answer is the number of the user driver and the mode its function returned, ahead of the
    // VGA adapter that is found further down.
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, card);
    EXPECT_EQ(mode, 1);
    driver = DETECT, mode = 0; // the detected mode is used, not this one
    initgraph(&driver, &mode, dir_.Path().c_str());
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(driver, card);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(getmaxx(), 79);
    // The description has only modes 0 and 1. A driver that claims the machine with a mode it
    // lacks makes initgraph fail; it does not fall back to the adapter.
    g_detected_mode = 7; // a mode the description lacks
    // The earlier call replaced DETECT with the number it found, so it has to be set again before
    // each new detection.
    driver = DETECT;
    ::testing::internal::CaptureStderr();
    initgraph(&driver, &mode, dir_.Path().c_str());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(graphresult(), grInvalidMode);
    g_detected_mode = -1; // no user driver answers: the adapter is found
    driver = DETECT;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(driver, VGA);
}

TEST_F(DriversTest, UserDriverTableNamesAndLimits) {
    int first = installuserdriver("d0", nullptr);
    // The second call passes a detection function and still gets the first number, so the name
    // alone identifies an entry.
    EXPECT_EQ(installuserdriver("D0", DetectMode), first); // the same name, without case
    // These nine, d1 to d9, follow d0 with consecutive numbers and bring the table to its ten
    // entries.
    for (int i = 1; i < 10; ++i) EXPECT_EQ(installuserdriver(("d" + std::to_string(i)).c_str(), nullptr), first + i);
    EXPECT_EQ(installuserdriver("d10", nullptr), grError); // the table is full
    EXPECT_EQ(installuserdriver("", nullptr), grError);
    EXPECT_EQ(installuserdriver(nullptr, nullptr), grError);
    EXPECT_EQ(installuserdriver("dir/name", nullptr), grError);
    EXPECT_EQ(installuserdriver(std::string(33, 'a').c_str(), nullptr), grError);
}

TEST_F(DriversTest, LinkedImagesRegisterWithoutAFile) {
    // A linked image of a built-in driver keeps the built-in number and does not use up a user
    // driver number.
    EXPECT_EQ(registerbgidriver(Herc_driver), HERCMONO);
    EXPECT_EQ(registerbgidriver(Herc_driver), HERCMONO); // again, as after an information screen
    // An image is simply the text of a description held in memory, with the same statements as a
    // file.
    static const char kCard[] = "pixkit-bgi 1\ndevice INCORE\nmode 0 32 16 4\n";
    int card = registerbgidriver(kCard);
    EXPECT_GE(card, 11);
    // Registering also entered the device name in the driver table, so installing that name finds
    // the same number.
    EXPECT_EQ(installuserdriver("incore", nullptr), card);
    // The directory does not exist, so the mode can only come from the registered text. It is 32
    // pixels wide, hence 31 below.
    EXPECT_EQ(Enter(card, 0, "/nonexistent"), grOk);
    EXPECT_EQ(getmaxx(), 31);
    static const char kGarbage[] = "\x4d\x5a\x90\x00";
    ::testing::internal::CaptureStderr();
    // The text does not begin with the pixkit-bgi line, so it is refused. The error is returned
    // and also kept for graphresult(), checked below.
    EXPECT_EQ(registerbgidriver(kGarbage), grInvalidDriver);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(graphresult(), grInvalidDriver);
    EXPECT_EQ(registerbgidriver(nullptr), grInvalidDriver);
}

TEST(DriverDirectories, TheSourceTreeIsSearchedForUninstalledBuilds) {
    auto directories = KernelDriverDirectories();
    // Only the presence of the source tree's folder is checked, not its place in the search order.
    EXPECT_NE(std::find(directories.begin(), directories.end(), std::string(PIXKIT_SOURCE_DIR) + "/drivers"),
              directories.end());
}

} // namespace
} // namespace pc::test
