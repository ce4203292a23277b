// The text console.
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

class ConsoleTest : public PcTest {
protected:
    // Rows count from 1, as in gotoxy. Trailing blanks are cut; on a blank row the search gives
    // npos, and npos + 1 wraps to 0, so the result is empty.
    std::string Row(int row) {
        std::string text;
        for (const auto &cell : Display().text[row - 1]) text.push_back(static_cast<char>(cell.character));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    uint8_t Attribute(int column, int row) { return Display().text[row - 1][column - 1].attribute; }
};

TEST_F(ConsoleTest, TextGoesAtTheCursorWithTheAttribute) {
    gotoxy(36, 1);
    textattr(0x70);
    // cputs returns the last character it wrote.
    EXPECT_EQ(cputs("Monovue"), 'e');
    EXPECT_EQ(Row(1), std::string(35, ' ') + "Monovue");
    EXPECT_EQ(Attribute(36, 1), 0x70);
    EXPECT_EQ(Attribute(35, 1), 0x07);
    text_info info{};
    gettextinfo(&info);
    // Seven letters from column 36 fill columns 36 to 42, which leaves the cursor at 43.
    EXPECT_EQ(info.curx, 43);
    EXPECT_EQ(info.cury, 1);
    EXPECT_EQ(info.attribute, 0x70);
    EXPECT_EQ(info.normattr, 0x07);
    EXPECT_EQ(info.currmode, C80);
    EXPECT_EQ(info.screenwidth, 80);
    EXPECT_EQ(info.screenheight, 25);
    gotoxy(0, 5); // off the screen: ignored
    gotoxy(81, 5);
    gotoxy(5, 26);
    gettextinfo(&info);
    EXPECT_EQ(info.curx, 43);
}

TEST_F(ConsoleTest, ControlCharactersWrapAndScroll) {
    textattr(0x90);
    gotoxy(79, 2);
    // From column 79, a and b fill the row's last two cells, then c and d wrap to row 3.
    cputs("abcd");
    EXPECT_EQ(Row(2).substr(78), "ab");
    EXPECT_EQ(Row(3), "cd");
    // The carriage return lets X overwrite c, giving "Xd". The line feed moves to row 4, the
    // backspace puts Y in column 1, and the bell leaves no character.
    cputs("\rX\n\bY\a");
    EXPECT_EQ(Row(3), "Xd");
    EXPECT_EQ(Row(4), "Y");
    gotoxy(1, 25);
    cputs("last\n");
    EXPECT_EQ(Row(24), "last"); // scrolled up
    EXPECT_EQ(Row(2), "Xd");
    EXPECT_EQ(Row(3), "Y");
    EXPECT_EQ(Row(25), "");
    // The row that scrolling uncovers takes the current attribute, not the normal 0x07.
    EXPECT_EQ(Attribute(1, 25), 0x90);
    EXPECT_EQ(cputs(""), 0);
}

TEST_F(ConsoleTest, ClearingAndModes) {
    cputs("text");
    textattr(0x1F);
    clrscr();
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Attribute(1, 1), 0x1F);
    text_info saved{};
    gettextinfo(&saved);
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    textmode(BW80);
    EXPECT_EQ(Display().state.graphics, 0u); // textmode leaves graphics mode
    EXPECT_EQ(getmaxx(), -1);
    text_info info{};
    gettextinfo(&info);
    EXPECT_EQ(info.currmode, BW80);
    EXPECT_EQ(info.attribute, 0x07);
    EXPECT_EQ(Attribute(1, 1), 0x07);
    // LASTMODE goes back to the mode in use before BW80, which was C80.
    textmode(LASTMODE);
    gettextinfo(&info);
    EXPECT_EQ(info.currmode, C80);
    textmode(saved.currmode);
    // An unknown mode number changes nothing, so C80 from the saved state stays.
    textmode(99);
    gettextinfo(&info);
    EXPECT_EQ(info.currmode, C80);
}

TEST_F(ConsoleTest, LeavingGraphicsGivesABlankTextScreen) {
    cputs("before");
    int driver = HERCMONO, mode = 0;
    initgraph(&driver, &mode, "");
    closegraph();
    EXPECT_EQ(Row(1), "");
    text_info info{};
    gettextinfo(&info);
    EXPECT_EQ(info.curx, 1);
    EXPECT_EQ(info.cury, 1);
}

} // namespace
} // namespace pc::test
