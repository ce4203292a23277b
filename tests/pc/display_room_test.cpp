// The display on a file system without room for it: a full one, a
// file-size limit, programs killed while they make a display. Every case
// ends with a status and a message, and leaves no file behind.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "display.h"
#include "live_support.h"

namespace pixkit::test {
namespace {

std::string Drawer() { return BinaryPath("tests/pc/pc_drawer"); }

// A tmpfs of `size` (mount's units) on a folder of its own, for as long
// as the object lives; mounted() is false where the test may not mount.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string &size) : path_(dir_.Path("fs")) {
        ::mkdir(path_.c_str(), 0700);
        const std::string options = "size=" + size + ",mode=0700";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) mounted_ = true;
        else why_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string &why() const { return why_; }
    std::string Path(const std::string &name = "") const { return name.empty() ? path_ : path_ + "/" + name; }

  private:
    ScratchDir dir_;
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// An open-file lock on byte 0 of a file, as a program making a display
// holds it, for as long as the object lives.
class FileLockHolder {
  public:
    explicit FileLockHolder(const std::string &path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock request{};
        request.l_type = F_WRLCK;
        request.l_whence = SEEK_SET;
        request.l_len = 1;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &request) == 0;
    }
    ~FileLockHolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLockHolder(const FileLockHolder &) = delete;
    FileLockHolder &operator=(const FileLockHolder &) = delete;
    bool held() const { return held_; }

  private:
    int fd_;
    bool held_ = false;
};

#define MOUNT_OR_SKIP(fs)                                                                                  \
    if (!(fs).mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << (fs).why() << ")"

TEST(FullFileSystem, ADisplayWithoutRoomIsASetUpFailureNamingTheFolderAndLeavesNothing) {
    SmallFileSystem fs("1m");
    MOUNT_OR_SKIP(fs);
    struct Case {
        const char *what;
        std::map<std::string, std::string> env;
        std::string folder;
    } cases[] = {
        {"named", {{"PIXKIT_DISPLAY", fs.Path("display")}}, fs.Path()},
        {"the default place", {{"PIXKIT_DISPLAY", ""}, {"XDG_RUNTIME_DIR", fs.Path()}}, fs.Path("pixkit")},
    };
    for (const Case &c : cases) {
        const RunResult r = RunProgram({.program = Drawer(), .args = {"9", "2"}, .env = c.env, .display = "unused"});
        EXPECT_EQ(r.status, 253) << c.what;
        EXPECT_EQ(r.err, "pixkit: PIXKIT_DISPLAY: no room for a display in " + c.folder +
                             ": No space left on device\n")
            << c.what;
        EXPECT_EQ(Names(c.folder), std::set<std::string>{}) << c.what << ": left behind";
    }
}

// A second drawer starting while the first draws: its own display does
// not fit; the first one's is not touched.
TEST(FullFileSystem, ASecondDrawersDisplayWithoutRoomLeavesTheFirstAlone) {
    SmallFileSystem fs("3m");
    MOUNT_OR_SKIP(fs);
    std::string why;
    auto first = pc::SharedDisplay::Open(fs.Path("pixkit/display"), true, &why);
    ASSERT_TRUE(first && first->TakeForDrawing()) << why;
    std::memset(first->memory().linear, 1, pc::kLinearBytes); // a picture in every block of it
    first->memory().text[0][0].character = 'A';
    const RunResult r = RunProgram({.program = Drawer(),
                                    .args = {"9", "2"},
                                    .env = {{"PIXKIT_DISPLAY", ""}, {"XDG_RUNTIME_DIR", fs.Path()}},
                                    .display = "unused"});
    EXPECT_EQ(r.status, 253);
    EXPECT_EQ(r.err, "pixkit: PIXKIT_DISPLAY: no room for a display in " + fs.Path("pixkit") +
                         ": No space left on device\n");
    EXPECT_EQ(Names(fs.Path("pixkit")), std::set<std::string>{"display"});
    EXPECT_EQ(first->memory().text[0][0].character, 'A');
    EXPECT_EQ(first->memory().linear[pc::kLinearBytes - 1], 1);
}

// ------------------------------------------------------------ the size limit

TEST(FileSizeLimit, PcscreenEndsWithItsErrorStatusAndLeavesNothing) {
    ScratchDir dir;
    ASSERT_EQ(RunProgram({.program = Drawer(), .args = {"9", "2"}, .display = dir.Path("display")}).status, 0);
    const std::string shot = dir.Path("shot.gif");
    const RunResult r =
        RunWithFileSizeLimit({.program = PcscreenPath(), .args = {shot}, .display = dir.Path("display")},
                             4096);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("pcscreen: cannot write " + shot + "\n", 0), 0u) << r.err;
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"display"});
}

// ------------------------------------------------------------ left-overs

// What programs that died while they made a display left beside it is
// removed by the next program that takes a display of the place; a file
// a live program is making, and files of other names, stay.
TEST(Leftovers, AbandonedNewDisplaysAreRemovedByTheNextDrawer) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("run").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.Path("run/pixkit").c_str(), 0700), 0);
    const std::string place = dir.Path("run/pixkit/");
    for (const char *name : {"display.new-Ab12Cd", "display.2.new-000000", "display.16.new-zzzzzz",
                             "display.new-notes.txt", "display.new-abc", "notes.new-Ab12Cd", "making"})
        std::ofstream(place + name) << "left";
    // A live program making a display holds it locked.
    ASSERT_EQ(rename((place + "making").c_str(), (place + "display.new-Live00").c_str()), 0);
    FileLockHolder live(place + "display.new-Live00");
    ASSERT_TRUE(live.held());
    const RunResult r = RunProgram({.program = Drawer(),
                                    .args = {"9", "2"},
                                    .env = {{"PIXKIT_DISPLAY", ""}, {"XDG_RUNTIME_DIR", dir.Path("run")}},
                                    .display = "unused"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Names(dir.Path("run/pixkit")),
              (std::set<std::string>{"display", "display.new-Live00", "display.new-notes.txt", "display.new-abc",
                                     "notes.new-Ab12Cd"}));
}

// Programs killed at once while they make their display: whatever they
// leave, the next drawer removes, and the display works.
TEST(Leftovers, KillsWhileADisplayIsMadeLeaveNothingForLong) {
    ScratchDir dir;
    const std::map<std::string, std::string> env = {{"PIXKIT_MONITOR", "none"},
                                                    {"PIXKIT_DISPLAY", dir.Path("display")}};
    std::mt19937 random(1);
    for (int run = 0; run < LiveRuns(4); ++run) {
        std::filesystem::remove(dir.Path("display"));
        Process drawer({Drawer(), "9", "2"}, env);
        Pause(6 + static_cast<int>(random() % 10)); // about when it makes its display
        kill(drawer.pid(), SIGKILL);
        drawer.Wait(10);
    }
    const RunResult r = RunProgram({.program = Drawer(), .args = {"9", "2"}, .display = dir.Path("display")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"display"});
}

// A display at the root folder looks for left-overs there, not in the
// folder the program was started from, where a file of the user's may
// have a left-over's name.
TEST(Leftovers, ADisplayAtTheRootLooksForThemAtTheRootOnly) {
    if (geteuid() != 0 || access("/", W_OK) != 0) GTEST_SKIP() << "needs to write to /";
    ScratchDir dir;
    const std::string name = "pixkit-test-display-" + std::to_string(getpid());
    std::ofstream(dir.Path(name + ".new-Ab12Cd")) << "the user's own";
    const RunResult r = RunProgram({.program = Drawer(), .args = {"9", "2"}, .display = "/" + name, .cwd = dir.Path()});
    std::filesystem::remove("/" + name);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{name + ".new-Ab12Cd"});
}

} // namespace
} // namespace pixkit::test
