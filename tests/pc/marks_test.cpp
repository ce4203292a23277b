// The marks the graphics kernel leaves for the text and the straight lines
// it draws: a mark holds while the screen shows it and stops holding when
// anything is drawn over it, on the Hercules mode and a 256-colour mode.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/marks.h"
#include "pc/graphics.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

struct MarkMode {
    const char *name;
    int driver, mode;
};
void PrintTo(const MarkMode &mode, std::ostream *out) { *out << mode.name; }

class MarksTest : public PcTest, public ::testing::WithParamInterface<MarkMode> {
protected:
    void SetUp() override {
        PcTest::SetUp();
        EnterMode(GetParam().driver, GetParam().mode);
    }
    // The texts the screen still shows, "x,y:text", and the lines, "x,y-x,y".
    std::vector<std::string> Held() {
        std::vector<std::string> held;
        const DisplayMemory &display = Display();
        if (display.marks.changes != display.state.changes) return held;
        for (const ScreenMark &m : display.marks.marks) {
            if (m.kind == MarkKind::None || !MarkHolds(display, m)) continue;
            std::string at = std::to_string(m.x) + "," + std::to_string(m.y);
            if (m.kind == MarkKind::Text) held.push_back(at + ":" + std::string(m.text, m.length));
            else held.push_back(at + "-" + std::to_string(m.x2) + "," + std::to_string(m.y2));
        }
        std::sort(held.begin(), held.end());
        return held;
    }
    using Strings = std::vector<std::string>;
};

INSTANTIATE_TEST_SUITE_P(Modes, MarksTest,
                         ::testing::Values(MarkMode{"Hercules", HERCMONO, 0}, MarkMode{"Svga640x480", -1, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(MarksTest, TextHoldsUntilSomethingIsDrawnOverIt) {
    struct Case {
        const char *what;
        void (*draw_over)();
        bool holds;
    } cases[] = {
        {"nothing", [] {}, true},
        {"a line far away", [] { line(0, 100, 50, 100); }, true},
        {"a line through it", [] { line(0, 14, 300, 14); }, true},
        {"a bar over it", [] { setfillstyle(SOLID_FILL, getmaxcolor()); bar(0, 0, 300, 30); }, false},
        {"the viewport cleared", [] { setviewport(0, 0, 300, 30, 1); clearviewport(); setviewport(0, 0, getmaxx(), getmaxy(), 1); }, false},
        {"the screen cleared", [] { cleardevice(); }, false},
        {"another text over it", [] { setcolor(0); outtextxy(20, 10, "########"); }, false},
    };
    for (const Case &c : cases) {
        cleardevice();
        setcolor(getmaxcolor());
        outtextxy(20, 10, "Color = 1");
        c.draw_over();
        const Strings held = Held();
        const bool text = !held.empty() && held.back() == "20,10:Color = 1";
        EXPECT_EQ(text, c.holds) << c.what;
    }
}

TEST_P(MarksTest, TextDrawnAgainAtItsPlaceReplacesItsMark) {
    setcolor(getmaxcolor());
    setviewport(10, 20, getmaxx(), getmaxy(), 1); // marks are in screen pixels
    for (const char *text : {"X = 1", "X = 2", "X = 3"}) {
        setfillstyle(SOLID_FILL, 0);
        bar(0, 0, 100, 10);
        outtextxy(0, 0, text);
    }
    EXPECT_EQ(Held(), (Strings{"10,20:X = 3"}));
}

TEST_P(MarksTest, OnlyTheLettersWholeOnTheScreenAreMarked) {
    setcolor(getmaxcolor());
    setviewport(0, 0, 43, getmaxy(), 1); // 44 pixels: five whole letters from 4
    outtextxy(4, 0, "ABCDEFGH");
    outtextxy(-4, 20, "abcdef");
    EXPECT_EQ(Held(), (Strings{"4,0:ABCDE", "4,20:bcdef"}));
}

TEST_P(MarksTest, ACrossHairHoldsByCopyAndByExclusiveOrAndGoesWhenDrawnAgainOrRestored) {
    // A picture under it.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) putpixel(x, y, (x / 3 + y / 5) % 2);
    std::vector<uint8_t> saved(Display().linear, Display().linear + 640 * 480);
    std::vector<uint8_t> saved_hercules(Display().hercules, Display().hercules + kHerculesPageBytes);
    const Strings cross{"0,50-199,50", "70,0-70,99"};

    setwritemode(XOR_PUT);
    setcolor(1);
    line(0, 50, 199, 50);
    line(70, 0, 70, 99);
    EXPECT_EQ(Held(), cross) << "drawn by exclusive or";
    line(0, 50, 199, 50);
    line(70, 0, 70, 99);
    EXPECT_EQ(Held(), Strings{}) << "drawn again by exclusive or";

    setwritemode(COPY_PUT);
    line(0, 50, 199, 50);
    line(70, 0, 70, 99);
    line(0, 10, 20, 30); // not along a row or a column: not marked
    EXPECT_EQ(Held(), cross) << "drawn by copy";
    std::memcpy(Display().linear, saved.data(), saved.size()); // the picture put back, as monovue does
    std::memcpy(Display().hercules, saved_hercules.data(), saved_hercules.size());
    EXPECT_EQ(Held(), Strings{}) << "picture restored";
}

TEST_P(MarksTest, ANewModeOrAnotherProgramsMarksAreNotHeld) {
    setcolor(getmaxcolor());
    outtextxy(0, 0, "old");
    ASSERT_EQ(Held(), Strings{"0,0:old"});
    ++Display().state.changes; // as a mode change does
    EXPECT_EQ(Held(), Strings{});
}

} // namespace
} // namespace pc::test
