// The shared display: creation, checks, re-initialisation, and one screen
// shared by several programs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pc/graphics.h"
#include "pixkit/gif.h"
#include "pc_fixture.h"
#include "gif_reader.h"

namespace pc::test {
namespace {

using pixkit::test::RunProgram;

// Fixture for tests that open display files directly in the scratch folder. OpenAt keeps the
// reason of a refusal in last_why_, so a failed assertion can print it and the refusal tests can
// check its wording.
class DisplayTest : public PcTest {
protected:
    // Overwrites last_why_ on each call, a successful one included, so a reason must be read
    // before the next OpenAt. With two calls in one statement, the later call's reason is the one
    // that remains.
    std::unique_ptr<SharedDisplay> OpenAt(const std::string &path, bool own = false) {
        std::string why;
        auto display = SharedDisplay::Open(path, own, &why);
        last_why_ = why;
        return display;
    }
    std::string last_why_;
};

TEST_F(DisplayTest, AFreshFileIsATextScreenWithNoGraphicsModeYet) {
    auto display = OpenAt(dir_.Path("fresh"));
    ASSERT_TRUE(display) << last_why_;
    // initialised() tells a display that this Open set up from one taken as found; the second Open
    // below must report false.
    EXPECT_TRUE(display->initialised());
    const DisplayMemory &d = display->memory();
    EXPECT_EQ(std::memcmp(d.header.magic, "PIXKITDS", 8), 0);
    EXPECT_EQ(d.header.version, kDisplayVersion);
    EXPECT_EQ(d.header.size, sizeof(DisplayMemory));
    EXPECT_EQ(d.state.graphics, 0u);
    EXPECT_EQ(d.state.memory, Memory::None);
    // The last cell of the 25 by 80 text page: a blank here shows that the initial clearing
    // reached the end. Attribute 0x07 is the PC's usual light grey on black.
    EXPECT_EQ(d.text[24][79].character, ' ');
    EXPECT_EQ(d.text[24][79].attribute, 0x07);
    struct stat info{};
    ASSERT_EQ(stat(dir_.Path("fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), sizeof(DisplayMemory));
    // Opened again, it is taken as it is.
    display->memory().linear[5] = 9;
    // The first object is still open here, so the 9 written through its mapping must reach a
    // second mapping of the same file without a close in between.
    auto again = OpenAt(dir_.Path("fresh"));
    EXPECT_FALSE(again->initialised());
    EXPECT_EQ(again->memory().linear[5], 9);
}

// Each damage leaves the magic and the file's length intact and spoils one header or state field.
// Such a file is still recognised as a display, so it is wiped and set up again, where a file
// without the magic would be refused.
TEST_F(DisplayTest, DamagedDisplaysAreInitialisedAfresh) {
    const std::string path = dir_.Path("display2");
    struct Damage {
        const char *what;
        void (*apply)(DisplayMemory &);
    } damages[] = {
        {"version", [](DisplayMemory &d) { d.header.version = 99; }},
        {"size field", [](DisplayMemory &d) { d.header.size = 12; }},
        {"geometry", [](DisplayMemory &d) { d.state.memory = Memory::Linear, d.state.width = 100000; }},
        {"colours", [](DisplayMemory &d) { d.state.memory = Memory::Linear, d.state.colors = 3; }},
        {"cursor", [](DisplayMemory &d) { d.state.cursor_y = 200; }},
        {"mode flag", [](DisplayMemory &d) { d.state.graphics = 7; }},
    };
    for (const Damage &damage : damages) {
        {
            // Each round begins from a valid display, because the round before ended with a fresh
            // initialisation of the same file. The inner scope closes this object, so the damage
            // is found by a new Open.
            auto display = OpenAt(path);
            ASSERT_TRUE(display);
            // A witness in the picture memory: it must read 0 afterwards, which proves that the
            // whole display was renewed and not just the damaged field repaired.
            display->memory().linear[100] = 42;
            damage.apply(display->memory());
        }
        auto display = OpenAt(path);
        ASSERT_TRUE(display) << damage.what;
        EXPECT_TRUE(display->initialised()) << damage.what;
        EXPECT_EQ(display->memory().linear[100], 0) << damage.what;
        EXPECT_EQ(display->memory().header.version, kDisplayVersion);
    }
}

TEST_F(DisplayTest, EmptyFilesAndDisplaysOfAnotherSizeBecomeFreshDisplays) {
    const std::string path = dir_.Path("display");
    // The two cases with contents begin with the magic but have the wrong length: one is 16 + 48 =
    // 64 bytes, the other at least 100 bytes longer than a display. So the file must be able to
    // grow as well as shrink to sizeof(DisplayMemory).
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another version's, smaller", std::string("PIXKITDS\x02\0\0\0\x40\0\0\0", 16) + std::string(48, 'x')},
        {"another version's, larger", std::string("PIXKITDS", 8) + std::string(sizeof(DisplayMemory) + 100, 'x')},
    };
    for (const Case &c : cases) {
        pixkit::test::WriteBytes(path, c.bytes);
        auto display = OpenAt(path);
        ASSERT_TRUE(display) << c.what << ": " << last_why_;
        EXPECT_TRUE(display->initialised()) << c.what;
        struct stat info{};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(static_cast<std::size_t>(info.st_size), sizeof(DisplayMemory)) << c.what;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.what;
    }
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

// The counterpart of the test above: without the full magic a file may be the user's own, so Open
// must fail and leave its bytes unchanged, whatever its length.
TEST_F(DisplayTest, FilesWithoutTheDisplaysMagicAreRefusedAndLeftAsTheyWere) {
    const std::string path = dir_.Path("notes.txt");
    // Exactly as long as a display, with just the eighth byte of the magic different (X for S), so
    // a matching length alone must not get a file accepted.
    std::string display_sized(sizeof(DisplayMemory), '\0');
    std::memcpy(display_sized.data(), "PIXKITDX", 8);
    const std::string cases[] = {"not a display at all\n", std::string(3893, 'n'), "P", display_sized};
    for (const std::string &bytes : cases) {
        pixkit::test::WriteBytes(path, bytes);
        EXPECT_FALSE(OpenAt(path)) << bytes.size() << " bytes";
        EXPECT_EQ(last_why_, path + " is not a pixkit display (it is left as it is; name another file, or remove it)");
        // Compared inside EXPECT_TRUE so that a failure prints the byte count and not the
        // contents, which may be as long as a whole display.
        EXPECT_TRUE(pixkit::test::ReadFile(path) == bytes) << bytes.size() << " bytes";
    }
}

TEST_F(DisplayTest, SymbolicLinksOtherFilesAndOtherUsersAreRefused) {
    const std::string target = dir_.Path("target");
    std::ofstream(target) << "x";
    const std::string link = dir_.Path("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(OpenAt(link));
    // The target has no magic either and would be refused anyway; the wording proves that the link
    // itself was the reason. The same holds for the "another user" check below.
    EXPECT_NE(last_why_.find("symbolic link"), std::string::npos) << last_why_;
    EXPECT_EQ(pixkit::test::ReadFile(target), "x"); // untouched

    ASSERT_EQ(mkdir(dir_.Path("dir").c_str(), 0700), 0);
    EXPECT_FALSE(OpenAt(dir_.Path("dir")));

    // The skip stands after the link and folder checks so that those still run without root.
    // Checks that need no root belong above this line.
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string foreign = dir_.Path("foreign");
    std::ofstream(foreign) << "x";
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(OpenAt(foreign));
    EXPECT_NE(last_why_.find("another user"), std::string::npos) << last_why_;
}

TEST_F(DisplayTest, TheMachineStopsWithStatus253OnAnUnusableDisplay) {
    const std::string link = dir_.Path("link");
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    // The variable must be set before the machine is reset, since the next Machine::Get() is what
    // meets the unusable display.
    setenv("PIXKIT_DISPLAY", link.c_str(), 1);
    pc::testing::ResetMachine();
    // Machine::Get() stands inside EXPECT_EXIT because it ends the process: googletest runs the
    // statement in a child and matches the pattern against the child's stderr.
    EXPECT_EXIT(Machine::Get(), ::testing::ExitedWithCode(253), "PIXKIT_DISPLAY: .*symbolic link");
}

TEST_F(DisplayTest, TheDefaultPlaceIsAPrivateDirectory) {
    unsetenv("PIXKIT_DISPLAY");
    const std::string runtime = dir_.Path("run");
    // The parent is readable by others on purpose, so the 0700 found below must have been set for
    // the pixkit folder itself.
    ASSERT_EQ(mkdir(runtime.c_str(), 0755), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(ReadDisplayPath(), runtime + "/pixkit/display");
    EXPECT_TRUE(DisplayPathIsDefault());
    pc::testing::ResetMachine();
    Machine::Get().DrawingDisplay(); // made by the first program that draws
    struct stat info{};
    // lstat, not stat: a symbolic link in the folder's place would be reported as a link and not
    // as its target.
    ASSERT_EQ(lstat((runtime + "/pixkit").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A directory that became readable by others is made private again.
    pc::testing::ResetMachine();
    ASSERT_EQ(chmod((runtime + "/pixkit").c_str(), 0755), 0);
    // Getting the machine is enough to restore the folder's mode; no drawing display is asked for
    // here.
    Machine::Get();
    ASSERT_EQ(lstat((runtime + "/pixkit").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    pc::testing::ResetMachine();
    // A symbolic link in its place is refused.
    ASSERT_EQ(rename((runtime + "/pixkit").c_str(), (runtime + "/elsewhere").c_str()), 0);
    // The link leads to the same folder that was accepted a moment ago, with its owner and mode,
    // so the link is the one thing left to refuse.
    ASSERT_EQ(symlink((runtime + "/elsewhere").c_str(), (runtime + "/pixkit").c_str()), 0);
    std::string why;
    EXPECT_FALSE(SharedDisplay::Open(runtime + "/pixkit/display", true, &why));
    EXPECT_NE(why.find("symbolic links are refused"), std::string::npos) << why;
    // Without a runtime folder, the user's cache folder; never a shared one.
    unsetenv("XDG_RUNTIME_DIR");
    // The order of choice is XDG_RUNTIME_DIR, then XDG_CACHE_HOME, then .cache under HOME. Each
    // variable is unset before the next place is checked, because an earlier one would win.
    setenv("XDG_CACHE_HOME", dir_.Path("cache").c_str(), 1);
    EXPECT_EQ(ReadDisplayPath(), dir_.Path("cache") + "/pixkit/display");
    unsetenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/') {
        EXPECT_EQ(ReadDisplayPath(), std::string(home) + "/.cache/pixkit/display");
    }
}

// ------------------------------------------- the display a program draws on

TEST_F(DisplayTest, OneProgramAtATimeTakesADisplayForDrawing) {
    const std::string path = dir_.Path("taken");
    // Two objects in one process stand in for two programs. This works because a taking belongs to
    // the opened display, not to the process.
    auto first = OpenAt(path), second = OpenAt(path);
    ASSERT_TRUE(first && second) << last_why_;
    EXPECT_FALSE(SharedDisplay::LiveDrawer(path)) << "no one draws yet";
    ASSERT_TRUE(first->TakeForDrawing());
    EXPECT_TRUE(first->TakeForDrawing()) << "taking it again";
    EXPECT_FALSE(second->TakeForDrawing()) << "two drawers on one file";
    const auto drawer = SharedDisplay::LiveDrawer(path);
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->pid, getpid());
    EXPECT_GT(drawer->since_ns, 0u);
    // Destroying the object gives the display up. The second object, opened long before, can then
    // take it without being opened again.
    first.reset(); // the program ends
    EXPECT_FALSE(SharedDisplay::LiveDrawer(path));
    EXPECT_TRUE(second->TakeForDrawing());
    // A display whose name has gone (removed, or replaced by another file)
    // is not taken: no reader would find it.
    auto removed = OpenAt(dir_.Path("removed"));
    // The open object still reaches the file after unlink; just the name is gone, and
    // TakeForDrawing must notice that.
    ASSERT_EQ(unlink(dir_.Path("removed").c_str()), 0);
    EXPECT_FALSE(removed->TakeForDrawing());
}

TEST_F(DisplayTest, ADisplayBecomesAnotherAtTheSameAddress) {
    auto display = OpenAt(dir_.Path("one")), other = OpenAt(dir_.Path("two"));
    ASSERT_TRUE(display && other);
    display->memory().linear[7] = 1;
    other->memory().linear[7] = 2;
    // Taken before Become, so that the test can show the taking moves along with the file.
    ASSERT_TRUE(other->TakeForDrawing());
    // Fetched before the change: code that keeps pointers into the display memory relies on the
    // address staying the same.
    const uint8_t *pixel = &display->memory().linear[7];
    ASSERT_TRUE(display->Become(std::move(other)));
    EXPECT_EQ(*pixel, 2); // the same pointer reaches the other file now
    EXPECT_EQ(display->path(), dir_.Path("two"));
    EXPECT_TRUE(display->taken());
    display->memory().linear[8] = 3;
    EXPECT_EQ(OpenAt(dir_.Path("two"))->memory().linear[8], 3);
    EXPECT_EQ(OpenAt(dir_.Path("one"))->memory().linear[8], 0);
    // The check at "two" above opened and closed that file once more in this process. The taking
    // must survive this; a classic POSIX record lock would not, as any close of the file by the
    // process drops it.
    EXPECT_TRUE(SharedDisplay::LiveDrawer(dir_.Path("two")));
}

// --------------------------------------------- one screen, two programs

class SharedScreenTest : public PcTest {
protected:
    // Runs a program on the display file that the test itself reads through Display(), so what one
    // process draws can be checked in another.
    pixkit::test::RunResult Run(const std::string &program, std::vector<std::string> args) {
        return RunProgram({.program = program, .args = std::move(args), .display = DisplayPath()});
    }
    // The drawer's test pattern: colour bands three pixels wide, shifted by one step per row. For
    // example (300, 200) gives 100 + 200 = 300, which is colour 0 of 2, 12 of 16 and 44 of 256.
    static unsigned Expected(int x, int y, int colors) { return static_cast<unsigned>((x / 3 + y) % colors); }
};

TEST_F(SharedScreenTest, ADrawingOutlivesItsProgramForReadersAndPcscreen) {
    auto drawn = Run(PC_DRAWER, {"7", "0"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    // Read directly: the Hercules picture the other process left behind.
    DisplayMemory &d = Display();
    EXPECT_EQ(d.state.graphics, 1u);
    EXPECT_EQ(d.state.driver, HERCMONO);
    // Hercules memory interleaves rows in four banks of 8192 bytes, 90 bytes to a row. 8282 = 8192
    // + 90 is bank 1, second row of the bank, so y = 1 * 4 + 1 = 5, at x 0 to 7. 0xA0 is binary
    // 10100000: pixels 0 and 2 are lit.
    EXPECT_EQ(d.hercules[8282], 0xA0);
    EXPECT_EQ(ScreenPixel(d, 300, 200), Expected(300, 200, 2));
    EXPECT_EQ(ScreenPixel(d, 719, 0), 1u); // the line's end
    EXPECT_EQ(ScreenPixel(d, 50, 25), 0u); // under the bar, no text
    auto state = Run(PCSCREEN, {"--state"});
    EXPECT_EQ(state.status, 0);
    EXPECT_EQ(state.out, "mode graphics\ndriver 7\ngraphmode 0\nwidth 720\nheight 348\ncolors 2\n"
                         "memory hercules\ntextmode 3\ncursor 1 1\n");
}

TEST_F(SharedScreenTest, PcscreenWritesTheHerculesPageAsAGifTheDecoderReadsBack) {
    ASSERT_EQ(Run(PC_DRAWER, {"7", "0", "close"}).status, 0);
    const std::string gif_path = dir_.Path("herc.gif");
    auto shot = Run(PCSCREEN, {gif_path});
    ASSERT_EQ(shot.status, 0) << shot.err;
    const pixkit::test::GifContents gif = pixkit::test::ReadGifFile(gif_path, {.placed = false});
    ASSERT_EQ(gif.failure, "");
    ASSERT_EQ(gif.images.size(), 1u);
    const auto rows = gif.images[0].Rows();
    const std::vector<GifColorEntry> &map = gif.palette;
    EXPECT_EQ(gif.width, 720);
    EXPECT_EQ(gif.height, 348);
    ASSERT_EQ(rows.size(), 348u);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].Red, 0);
    // Widening from 6 to 8 bits: 63 becomes 255, and 21 becomes (21 * 255 + 31) / 63 = 85.
    EXPECT_EQ(map[1].Red, 255); // entry 1 set to 6-bit (63, 0, 21)
    EXPECT_EQ(map[1].Green, 0);
    EXPECT_EQ(map[1].Blue, 85);
    DisplayMemory &d = Display();
    EXPECT_EQ(d.state.graphics, 0u); // the drawer left graphics mode: the last picture is kept
    for (int y = 0; y < 348; ++y)
        for (int x = 0; x < 720; ++x) ASSERT_EQ(rows[y][x], ScreenPixel(d, x, y)) << x << "," << y;
    // The same pixels as byte 8282 in the test above, 1 0 1 from the left, now seen through the
    // GIF. This guards against an error shared by the writer and ScreenPixel, which the full
    // comparison could not show.
    EXPECT_EQ(rows[5][0], 1);
    EXPECT_EQ(rows[5][1], 0);
    EXPECT_EQ(rows[5][2], 1);
    auto text = Run(PCSCREEN, {"--text"});
    // The text page is printed with its first two rows blank, and blanks at the end of a row are
    // dropped, so "left graphics" is followed directly by the newline.
    EXPECT_EQ(text.out.substr(0, 2), "\n\n");
    EXPECT_NE(text.out.find("\n    left graphics\n"), std::string::npos) << text.out;
}

TEST_F(SharedScreenTest, PcscreenWritesLinearModesWithTheirPalette) {
    struct Case {
        const char *driver, *mode;
        int width, height, colors;
    } cases[] = {{"9", "2", 640, 480, 16}, {"6", "1", 1024, 768, 256}, {"1", "0", 320, 200, 4}};
    for (const Case &c : cases) {
        ASSERT_EQ(Run(PC_DRAWER, {c.driver, c.mode}).status, 0);
        const std::string gif_path = dir_.Path("linear.gif");
        ASSERT_EQ(Run(PCSCREEN, {gif_path}).status, 0);
        const pixkit::test::GifContents gif = pixkit::test::ReadGifFile(gif_path, {.placed = false});
        ASSERT_EQ(gif.failure, "");
        ASSERT_EQ(gif.images.size(), 1u);
        const auto rows = gif.images[0].Rows();
        const std::vector<GifColorEntry> &map = gif.palette;
        EXPECT_EQ(gif.width, c.width);
        ASSERT_EQ(static_cast<int>(rows.size()), c.height);
        ASSERT_EQ(static_cast<int>(map.size()), c.colors);
        pc::testing::ResetMachine(); // see the file as it is now
        DisplayMemory &d = Display();
        for (int i = 0; i < c.colors; ++i) {
            // Adding 31 before dividing by 63 rounds to the nearest value: 32 gives 8191 / 63 =
            // 130, where plain division would give 129.
            ASSERT_EQ(map[i].Red, (d.state.palette[i][0] * 255 + 31) / 63) << i;
            ASSERT_EQ(map[i].Blue, (d.state.palette[i][2] * 255 + 31) / 63) << i;
        }
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) ASSERT_EQ(rows[y][x], ScreenPixel(d, x, y)) << x << "," << y;
        // An anchor that does not depend on ScreenPixel. The remainders keep the point inside
        // small modes: at 320 by 200 it becomes (300, 0), whose colour is 100 % 4 = 0.
        EXPECT_EQ(rows[200 % c.height][300 % c.width], Expected(300 % c.width, 200 % c.height, c.colors));
    }
}

// No drawer has run, so there is no picture to write. A picture request and wrong arguments both
// end with status 1, while --text still works, because a fresh display has a text page.
TEST_F(SharedScreenTest, PcscreenRefusesAScreenThatNeverShowedGraphics) {
    auto shot = Run(PCSCREEN, {dir_.Path("none.gif")});
    EXPECT_EQ(shot.status, 1);
    EXPECT_NE(shot.err.find("no graphics mode"), std::string::npos);
    EXPECT_EQ(Run(PCSCREEN, {}).status, 1);
    EXPECT_EQ(Run(PCSCREEN, {"--bogus"}).status, 1);
    EXPECT_EQ(Run(PCSCREEN, {""}).status, 1); // no file name
    auto text = Run(PCSCREEN, {"--text"});
    EXPECT_EQ(text.status, 0);
    // The 25 rows hold spaces, yet each comes out as a bare newline, since trailing blanks are
    // dropped.
    EXPECT_EQ(text.out, std::string(25, '\n'));
}

} // namespace
} // namespace pc::test
