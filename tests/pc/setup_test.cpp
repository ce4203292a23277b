// The virtual PC's set-up as the real programs meet it: the display file
// they are given or find in its default place, files that are no display,
// a display replaced while another program draws on it, the file-size
// limit, and the key script's message.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "display.h"
#include "live_support.h"
#include "test_gif.h"

namespace pixkit::test {
namespace {

// A small picture for the viewers.
std::string SmallPicture(const ScratchDir &dir) {
    const std::string path = dir.Path("small.gif");
    // Pixels are numbered in row order and every third one is set. Row 1 starts at number 16, so
    // its first set pixel is x = 2 (18 % 3 == 0), and the pattern shifts from row to row.
    WriteTestGif(path, TwoColourGif(16, 8, [](int32_t x, int32_t y) { return (y * 16 + x) % 3 == 0; }));
    return path;
}

// A file that cannot be examined counts as 0 bytes, the same as an empty one. Callers compare with
// the full size of a display, so both read as "not there yet".
std::size_t FileSize(const std::string &path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

// ------------------------------------------------------------ the display file

TEST(DisplayFile, AFileThatIsNoDisplayIsRefusedNamedAndLeftAsItWas) {
    ScratchDir dir;
    const std::string gif = SmallPicture(dir);
    // Exactly a display's size but filled with 'n', so a program that judged the file by its size
    // alone would accept it.
    std::string display_sized(sizeof(pc::DisplayMemory), 'n');
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"notes", std::string(3893, 'x') + "\n"},
        {"one byte", "P"},
        {"a display's size without its magic", display_sized},
    };
    for (const Case &c : cases) {
        const std::string notes = dir.Path("notes.txt");
        // Written once per case, not per program: the second program meets the file as the first
        // left it. The comparison inside the inner loop therefore names the program that changed
        // it.
        pixkit::test::WriteBytes(notes, c.bytes);
        for (const std::string &program : {MonovuePath(), PcscreenPath()}) {
            const std::vector<std::string> args =
                program == MonovuePath() ? std::vector<std::string>{"-q", gif} : std::vector<std::string>{"--state"};
            // Both a drawing program and a mere reader must refuse the file, with the same status
            // and the same words.
            const RunResult r = RunProgram({.program = program, .args = args, .display = notes});
            EXPECT_EQ(r.status, 253) << c.what << ", " << program;
            EXPECT_EQ(r.err, "pixkit: PIXKIT_DISPLAY: " + notes +
                                 " is not a pixkit display (it is left as it is; name another file, or remove it)\n")
                << c.what;
            EXPECT_TRUE(ReadFile(notes) == c.bytes) << c.what << ": changed by " << program;
        }
    }
}

TEST(DisplayFile, AnEmptyFileOrAnotherVersionsDisplayBecomesADisplay) {
    ScratchDir dir;
    const std::string gif = SmallPicture(dir);
    struct Case {
        const char *what;
        // The second case builds its header with an explicit length of 16 because the literal
        // holds zero bytes; without the length the string would end after the ninth byte.
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another version's", std::string("PIXKITDS\x07\0\0\0\x20\0\0\0", 16) + std::string(16, 'x')},
    };
    for (const Case &c : cases) {
        const std::string display = dir.Path("display");
        pixkit::test::WriteBytes(display, c.bytes);
        const RunResult r = RunProgram({.program = MonovuePath(), .args = {"-q", gif}, .display = display});
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        // The exact size shows that the old content was replaced by a whole display, not merely
        // accepted.
        EXPECT_EQ(FileSize(display), sizeof(pc::DisplayMemory)) << c.what;
    }
}

// One program keeps drawing while another that draws finds the display of
// another size (as a program of another version left it) and makes it afresh:
// the first program goes on with the display it has and ends normally.
TEST(DisplayFile, ADisplayMadeAfreshWhileAnotherProgramDrawsOnItHurtsNoOne) {
    ScratchDir dir;
    const std::string display = dir.Path("display");
    TestGif gif{.width = 640, .height = 480, .bits = 8};
    for (int i = 0; i < 256; ++i) gif.palette.push_back({static_cast<unsigned char>(i), 0, 0});
    TestImage image{.left = 0, .top = 0, .width = 640, .height = 480};
    // Indices run from 0 to 250 and wrap: pixel 35 gives 245, pixel 36 gives 252 % 251 = 1. All of
    // them lie within the 256 palette entries made above.
    for (int i = 0; i < 640 * 480; ++i) image.pixels.push_back(static_cast<unsigned char>(i * 7 % 251));
    gif.images.push_back(image);
    WriteTestGif(dir.Path("big.gif"), gif);
    std::string keys;
    // 6000 keys keep the viewer at work while the rounds below run; with a short script it could
    // end before the display is replaced under it.
    for (int i = 0; i < 3000; ++i) keys += "u d ";
    Process drawer({MultivuePath(), "-q", "-u", "SVGA256.2", dir.Path("big.gif")},
                   {{"PIXKIT_MONITOR", "none"}, {"PIXKIT_DISPLAY", display}, {"PIXKIT_KEYS", keys}});
    ASSERT_TRUE(drawer.started());
    // The file must have its full size before the first truncate, or the test would alter a
    // display that is still being made.
    ASSERT_TRUE(WaitUntil([&] { return FileSize(display) == sizeof(pc::DisplayMemory); }, 20));
    int made_afresh = 0;
    for (int round = 0; round < 5 && drawer.Running(); ++round) {
        // Grown, as a larger version would have it: no harm to the mapping.
        ASSERT_EQ(truncate(display.c_str(), static_cast<off_t>(sizeof(pc::DisplayMemory) + 4096)), 0);
        // pc_drawer finds the grown file, so it has to make the display anew. The size check below
        // shows the extra 4096 bytes are gone.
        const RunResult r =
            RunProgram({.program = BinaryPath("tests/pc/pc_drawer"), .args = {"9", "2"}, .display = display});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(FileSize(display), sizeof(pc::DisplayMemory));
        // Only a round that the first program outlived proves anything, so the others are not
        // counted and at least one is required after the loop.
        if (drawer.Running()) ++made_afresh;
        Pause(50);
    }
    EXPECT_GT(made_afresh, 0) << "the drawing ended too soon to tell";
    EXPECT_EQ(drawer.Wait(120), 0);
    // The two entries are big.gif and the display; a temporary file left from making the display
    // afresh would be a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "left beside it";
}

// Without PIXKIT_DISPLAY the display lives in a folder of the user's own:
// the runtime folder, else the cache folder; never in /tmp, where another
// user could make the name first.
TEST(DisplayFile, TheDefaultPlaceIsInTheUsersOwnFolders) {
    ScratchDir dir;
    const std::string gif = SmallPicture(dir);
    const std::string shared = "/tmp/pixkit-" + std::to_string(getuid());
    // Noted before any program runs, since a file of that name may already be on the machine. The
    // check at the end is made only if there was none.
    const bool shared_there = std::filesystem::exists(shared);
    ASSERT_EQ(mkdir(dir.Path("run").c_str(), 0700), 0);
    struct Case {
        const char *what;
        std::map<std::string, std::string> env;
        // The folder that must end up with mode 0700. Where the cache folder itself is not there
        // beforehand, as in the second case, it is that folder; where the runtime folder exists,
        // it is the pixkit folder within it.
        std::string display, private_folder;
    } cases[] = {
        {"runtime folder", {{"XDG_RUNTIME_DIR", dir.Path("run")}, {"XDG_CACHE_HOME", dir.Path("cache")}},
         dir.Path("run/pixkit/display"), dir.Path("run/pixkit")},
        {"cache folder", {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", dir.Path("cache")}},
         dir.Path("cache/pixkit/display"), dir.Path("cache")},
        {"a relative runtime folder is not taken", {{"XDG_RUNTIME_DIR", "run"}, {"XDG_CACHE_HOME", dir.Path("cache2")}},
         dir.Path("cache2/pixkit/display"), dir.Path("cache2/pixkit")},
        {"home's cache folder", {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", ""}, {"HOME", dir.Path("home")}},
         dir.Path("home/.cache/pixkit/display"), dir.Path("home/.cache")},
    };
    // The home folder exists with ordinary rights, so .cache is the first folder the program has
    // to make there.
    ASSERT_EQ(mkdir(dir.Path("home").c_str(), 0755), 0);
    for (Case &c : cases) {
        c.env["PIXKIT_DISPLAY"] = ""; // unset
        // The working folder matters to the relative case: "run" would lead from here to the
        // folder made above, so a program that took it would put the display there and fail the
        // check on cache2.
        const RunResult r = RunProgram({.program = MonovuePath(), .args = {"-q", gif}, .env = c.env,
                                        .display = "unused", .cwd = dir.Path()});
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(FileSize(c.display), sizeof(pc::DisplayMemory)) << c.what;
        struct stat info{};
        ASSERT_EQ(stat(c.private_folder.c_str(), &info), 0) << c.what;
        // The mask drops the file type bits of st_mode and leaves the permissions alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
    }
    if (!shared_there) {
        EXPECT_FALSE(std::filesystem::exists(shared)) << shared << " was made";
    }
}

// ------------------------------------------------------------ the size limit

TEST(FileSizeLimit, AViewerThatCannotMakeItsDisplayEndsWith253AndSaysWhy) {
    ScratchDir dir;
    // The picture is written while the arguments are built, before the limited run starts. The
    // limit of 4096 bytes is less than a display needs, so sizing the new file is the step that
    // fails.
    const RunResult r = RunWithFileSizeLimit(
        {.program = MonovuePath(), .args = {"-q", SmallPicture(dir)}, .display = dir.Path("display")}, 4096);
    EXPECT_EQ(r.status, 253);
    EXPECT_NE(r.err.find("pixkit: PIXKIT_DISPLAY: cannot size " + dir.Path("display") + ": File too large"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("display")));
    // Only small.gif may remain: neither the display nor a half-made file under another name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "left beside it";
}

// ------------------------------------------------------------ the key script

TEST(KeyScriptMessage, ShowsControlBytesEscaped) {
    ScratchDir dir;
    const std::string gif = SmallPicture(dir);
    struct Case {
        // The message shows only the word that is no key: "esc" and "up", which come before the
        // bad word in two of the scripts, do not appear in it.
        std::string keys, shown;
    } cases[] = {
        {"esc \x01", "\\x01"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"up caf\xc3\xa9", "caf\\xc3\\xa9"},
    };
    for (const Case &c : cases) {
        const RunResult r = RunProgram(
            {.program = MonovuePath(), .args = {"-q", gif}, .env = {{"PIXKIT_KEYS", c.keys}}, .display = dir.Path("display")});
        EXPECT_EQ(r.status, 253);
        EXPECT_EQ(r.err, "pixkit: PIXKIT_KEYS: \"" + c.shown + "\" is not a key\n");
    }
}

} // namespace
} // namespace pixkit::test
