// The screen's public snapshot (pc/snapshot.h) as the tools read it: what a
// display that is not there yet holds, the moment a snapshot keeps, the
// rows of both graphics memories, and the printable form of a name.
#include "pc/snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc_fixture.h"

namespace {

// Takes snapshots of the virtual PC's screen inside the test process and compares their state,
// rows and palette with literal values. Tests on the fixture start from a fresh machine, so cursor
// positions and modes can be worked out from the calls made. They draw, take a snapshot, often
// draw again, and then read the snapshot, which must not have followed the later changes. The
// smart pointer frees each snapshot through this deleter; the last test needs no machine and calls
// the name printer directly.
struct FreeSnapshot {
    void operator()(PcSnapshot *snapshot) const { pc_snapshot_free(snapshot); }
};
using Snapshot = std::unique_ptr<PcSnapshot, FreeSnapshot>;

class SnapshotTest : public pc::test::PcTest {};

// The state in one line, to compare with a literal one.
std::string Described(const PcSnapshot *snapshot) {
    PcSnapshotState s;
    // Filled with a pattern first, so that a field left unset shows as an odd number in the line
    // instead of passing for zero.
    std::memset(&s, 0x55, sizeof s);
    pc_snapshot_state(snapshot, &s);
    char line[160];
    std::snprintf(line, sizeof line, "graphics %d memory %d driver %d mode %d %dx%d colors %d text %d cursor %d %d",
                  s.graphics, static_cast<int>(s.memory), s.driver, s.mode, s.width, s.height, s.colors, s.text_mode,
                  s.cursor_x, s.cursor_y);
    return line;
}

bool Exists(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

TEST_F(SnapshotTest, WithNoDisplayYetItHoldsTheBlankScreenAndCreatesNothing) {
    Snapshot snapshot(pc_snapshot_take());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(pc_snapshot_in_file(snapshot.get()), 0);
    EXPECT_EQ(std::string(pc_snapshot_path(snapshot.get())), DisplayPath());
    EXPECT_FALSE(Exists(DisplayPath()));

    EXPECT_EQ(Described(snapshot.get()), "graphics 0 memory 0 driver 0 mode 0 0x0 colors 0 text 3 cursor 1 1");

    unsigned char characters[PC_TEXT_COLUMNS];
    ASSERT_EQ(pc_snapshot_text_row(snapshot.get(), 25, characters), 1);
    // The row comes without a closing zero byte, so the length is given. Text rows count from 1,
    // which makes 25 the last.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(characters), PC_TEXT_COLUMNS), std::string(80, ' '));
    // Off the screen, or with no graphics mode: nothing is written.
    std::vector<unsigned char> untouched(PC_TEXT_COLUMNS, 0xAA), row = untouched;
    EXPECT_EQ(pc_snapshot_text_row(snapshot.get(), 0, row.data()), 0);
    EXPECT_EQ(pc_snapshot_text_row(snapshot.get(), 26, row.data()), 0);
    EXPECT_EQ(pc_snapshot_pixel_row(snapshot.get(), 0, row.data()), 0);
    EXPECT_EQ(row, untouched);
    pc_snapshot_free(nullptr); // does nothing
}

TEST_F(SnapshotTest, ItKeepsTheScreenAsItWasWhenTaken) {
    // Column 3, row 2. "Hi" moves the cursor to column 5, where the first snapshot has it; the
    // "!!" written afterwards moves it to 7, as the second one shows.
    gotoxy(3, 2);
    cputs("Hi");
    Snapshot text(pc_snapshot_take());
    cputs("!!");
    EnterMode(-1, 0); // SVGA256 320 x 200
    setrgbpalette(7, 63, 32, 1);
    putpixel(319, 199, 7);
    Snapshot graphics(pc_snapshot_take());
    // The same pixel and palette entry are changed after the snapshot, so one that still read the
    // live display would give 9 and black.
    putpixel(319, 199, 9);
    setrgbpalette(7, 0, 0, 0);

    EXPECT_EQ(pc_snapshot_in_file(text.get()), 1);
    unsigned char characters[PC_TEXT_COLUMNS];
    ASSERT_EQ(pc_snapshot_text_row(text.get(), 2, characters), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(characters), 6), "  Hi  ");
    EXPECT_EQ(Described(text.get()), "graphics 0 memory 0 driver 0 mode 0 0x0 colors 0 text 3 cursor 5 2");
    // The shipped SVGA256 driver, the first user driver installed.
    EXPECT_EQ(Described(graphics.get()), "graphics 1 memory 2 driver 11 mode 0 320x200 colors 256 text 3 cursor 7 2");
    std::vector<unsigned char> row(320, 0xAA);
    ASSERT_EQ(pc_snapshot_pixel_row(graphics.get(), 199, row.data()), 1);
    EXPECT_EQ(row[319], 7);
    EXPECT_EQ(row[318], 0);
    // Pixel rows count from 0, unlike text rows, so 200 is the first one past the end.
    EXPECT_EQ(pc_snapshot_pixel_row(graphics.get(), 200, row.data()), 0);
    unsigned char palette[PC_PALETTE_ENTRIES][3];
    pc_snapshot_palette(graphics.get(), palette);
    EXPECT_EQ(palette[7][0], 63);
    EXPECT_EQ(palette[7][1], 32);
    EXPECT_EQ(palette[7][2], 1);
}

TEST_F(SnapshotTest, TheHerculesPageIsReadAsIndicesZeroAndOne) {
    EnterMode(HERCMONO, HERCMONOHI);
    // Eight pixels share a byte, leftmost in the top bit. The three chosen fall on the top bit of
    // byte 0, the second bit of byte 1 and the lowest bit of byte 89, which shows up a reversed or
    // shifted bit order.
    putpixel(0, 347, 1);
    putpixel(9, 347, 1);
    putpixel(719, 347, 1);
    closegraph(); // the last graphics mode stays readable in text mode
    Snapshot snapshot(pc_snapshot_take());
    EXPECT_EQ(Described(snapshot.get()), "graphics 0 memory 1 driver 7 mode 0 720x348 colors 2 text 3 cursor 1 1");
    std::vector<unsigned char> row(720, 0xAA), expected(720, 0);
    expected[0] = expected[9] = expected[719] = 1;
    ASSERT_EQ(pc_snapshot_pixel_row(snapshot.get(), 347, row.data()), 1);
    EXPECT_EQ(row, expected);
}

TEST(PcPrintable, ControlAndNonAsciiBytesAreWrittenInHexAndTheWholeLengthIsReturned) {
    const char *text = "a\x1b[2J\xe9 b";
    const std::string whole = "a\\x1b[2J\\xe9 b";
    // With no buffer and size 0 the call only measures: 14 characters, as each of the two escaped
    // bytes takes four.
    EXPECT_EQ(pc_printable(text, nullptr, 0), whole.size());
    char out[64];
    EXPECT_EQ(pc_printable(text, out, sizeof out), whole.size());
    EXPECT_EQ(std::string(out), whole);
    char small[5];
    // Five bytes hold four characters and the closing zero, so the text is cut in the middle of
    // \x1b. The returned length stays that of the whole, which tells a caller that it was cut.
    EXPECT_EQ(pc_printable(text, small, sizeof small), whole.size());
    EXPECT_EQ(std::string(small), "a\\x1");
    EXPECT_EQ(pc_printable(nullptr, out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), "");
}

} // namespace
