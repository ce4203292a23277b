// The viewers' key reader and tones, on scripted keys and the tone log.
#include "pixkit/viewkeys.h"

#include "pc_fixture.h"

namespace {

// Feeds scripted keys to the key reader and compares the keys it returns and the tones it logs.
// Keys passes the script on through Restart, while the tones land in the scratch file that Tones
// reads back. NoBeep is a global shared with the code under test, so it is cleared before and
// after each test.
class ViewKeysTest : public pc::test::PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        NoBeep = 0;
        setenv("PIXKIT_TONES", dir_.Path("tones").c_str(), 1);
    }
    void TearDown() override {
        NoBeep = 0;
        PcTest::TearDown();
    }
    void Keys(const std::string &script) { Restart("PIXKIT_KEYS", script); }
    std::string Tones() const { return pixkit::test::ReadFile(dir_.Path("tones")); }
};

TEST_F(ViewKeysTest, GetKeyTranslatesTheKeyTable) {
    Keys("a Z 5 + space enter 0x1C0A bs esc left right up down home end pgup pgdn ins del");
    // Letters come back in upper case, and both enter and 0x1C0A give KEY_ENTER.
    const int16_t expected[] = {'A',       'Z',      '5',       '+',      ' ',        KEY_ENTER, KEY_ENTER,
                                KEY_BACKSPACE, KEY_ESC, KEY_LEFT, KEY_RIGHT, KEY_UP,   KEY_DOWN,  KEY_HOME,
                                KEY_END,   KEY_PGUP, KEY_PGDN,  KEY_INSERT, KEY_DELETE};
    for (int16_t key : expected) EXPECT_EQ(GetKey(), key);
    EXPECT_EQ(GetKey(), KEY_ESC); // the script is used up
    EXPECT_EQ(Tones(), "");
}

TEST_F(ViewKeysTest, FunctionKeysAndOtherExtendedKeysAreSkippedSilently) {
    Keys("f1 f10 0x4C00 0x4A00 0x4E00 0x8500 m");
    EXPECT_EQ(GetKey(), 'M');
    EXPECT_EQ(Tones(), "");
}

TEST_F(ViewKeysTest, ControlAndHighCharactersSoundTheWarningAndAreSkipped) {
    Keys("ctrl-a 0x007F 0x00FF 0x0080 tab q");
    EXPECT_EQ(GetKey(), 'Q');
    std::string warning = "800 100\n300 200\n";
    // Five keys come before q, and each sounds the pair of tones once.
    EXPECT_EQ(Tones(), warning + warning + warning + warning + warning);
}

TEST_F(ViewKeysTest, AnExtendedKeyGivesZeroThenItsScanCode) {
    Keys("left x pgdn");
    EXPECT_EQ(GetRawKey(), 0);
    EXPECT_EQ(GetRawKey(), 75);
    // An ordinary key comes in one piece and untranslated: scan code 0x2D in the high byte, 'x'
    // (0x78) in the low one.
    EXPECT_EQ(GetRawKey(), 0x2D78);
    EXPECT_EQ(GetRawKey(), 0);
    EXPECT_EQ(GetRawKey(), 81); // consumed whole, nothing is left pending
    EXPECT_EQ(GetKey(), KEY_ESC);
}

TEST_F(ViewKeysTest, KeyWaitingLooksWithoutTaking) {
    Keys("!s d");
    // Only the key marked with ! counts as waiting; d does not, yet GetKey still returns it.
    EXPECT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(GetKey(), 'S');
    EXPECT_EQ(KeyWaiting(), 0);
    EXPECT_EQ(GetKey(), 'D');
}

TEST_F(ViewKeysTest, ToneSoundsForItsDurationUnlessNoBeep) {
    pc::testing::ResetMachine();
    Tone(2000, 200);
    Tone(500, 10);
    EXPECT_EQ(Tones(), "2000 200\n500 10\n");
    NoBeep = 1;
    Tone(1000, 100);
    Keys("ctrl-b r");
    EXPECT_EQ(GetKey(), 'R'); // no warning tone either
    EXPECT_EQ(Tones(), "2000 200\n500 10\n");
}

} // namespace
