// The key script and the BIOS keyboard.
#include "keyscript.h"
#include "pc/keyboard.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

// Checks how a script of words becomes keyboard events and how bioskey then hands them out. An
// event carries the scan code in its high byte and the character in its low byte: "c" is 0x2E63,
// while a key without a character, such as left, has 0 there. Key names ignore case but single
// letters keep it, and four hex digits give an event directly. The KeyScript tests call the parser
// alone; the KeyboardTest ones pass a script through PIXKIT_KEYS and restart the machine.
TEST(KeyScript, WordsBecomeBiosEvents) {
    struct Case {
        const char *word;
        uint16_t event;
    } cases[] = {
        {"c", 0x2E63},     {"U", 0x1655},    {"6", 0x0736},    {"+", 0x0D2B},   {"!", 0x0221},  {"@", 0x0340},
        {"~", 0x297E},     {"esc", 0x011B},  {"ESC", 0x011B},  {"enter", 0x1C0D}, {"space", 0x3920},
        {"bs", 0x0E08},    {"tab", 0x0F09},  {"left", 0x4B00}, {"Right", 0x4D00}, {"up", 0x4800},
        {"down", 0x5000},  {"home", 0x4700}, {"end", 0x4F00},  {"pgup", 0x4900}, {"pgdn", 0x5100},
        {"ins", 0x5200},   {"del", 0x5300},  {"f1", 0x3B00},   {"F10", 0x4400},  {"ctrl-a", 0x1E01},
        {"Ctrl-Z", 0x2C1A}, {"ctrl-m", 0x320D}, {"0x4C00", 0x4C00}, {"0X00ff", 0x00FF},
    };
    for (const Case &c : cases) {
        std::string bad;
        auto keys = ParseKeyScript(c.word, &bad);
        ASSERT_TRUE(keys) << c.word;
        ASSERT_EQ(keys->size(), 1u);
        EXPECT_EQ((*keys)[0].event, c.event) << c.word;
        EXPECT_EQ((*keys)[0].arrival, ScriptKey::Arrival::OnWait);
    }
}

TEST(KeyScript, MarksAndBlanks) {
    std::string bad;
    // A leading '!' marks a typed-ahead key and a trailing '@' with a number sets a count of
    // polls, but either character can also be the key itself. So "!!" is a typed-ahead '!' and
    // "@@3" is '@' after 3 polls.
    auto keys = ParseKeyScript("  !u\tspace@40\n!! @@3 x@0 ", &bad);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 5u);
    EXPECT_EQ((*keys)[0].event, 0x1675);
    EXPECT_EQ((*keys)[0].arrival, ScriptKey::Arrival::TypedAhead);
    EXPECT_EQ((*keys)[1].event, 0x3920);
    EXPECT_EQ((*keys)[1].arrival, ScriptKey::Arrival::AfterPolls);
    EXPECT_EQ((*keys)[1].polls, 40u);
    EXPECT_EQ((*keys)[2].event, 0x0221); // a typed-ahead '!'
    EXPECT_EQ((*keys)[2].arrival, ScriptKey::Arrival::TypedAhead);
    EXPECT_EQ((*keys)[3].event, 0x0340); // '@' after 3 polls
    EXPECT_EQ((*keys)[3].polls, 3u);
    EXPECT_EQ((*keys)[4].polls, 0u);
    // A script of blanks is valid and holds no keys, which differs from the empty result for a
    // script that is refused.
    auto empty = ParseKeyScript(" \t ", &bad);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(KeyScript, WordsThatAreNoKeysAreRefused) {
    for (const char *word : {"escape", "f0", "f11", "f01", "ctrl-1", "ctrl-", "0x123", "0x12345", "0xgg00",
                             "0x0000", "ab", "x@", "@5", "!a@5", "a@b", "a@99999999999", "\x01", "\xe9", "!!!"}) {
        std::string bad;
        // The word stands between two good ones, so the parser must report exactly the word it
        // refused and not the rest of the script.
        EXPECT_FALSE(ParseKeyScript(std::string("a ") + word + " b", &bad)) << word;
        EXPECT_EQ(bad, word);
    }
}

class KeyboardTest : public PcTest {};

TEST_F(KeyboardTest, UnmarkedKeysArriveOnlyWhenWaitedFor) {
    Restart("PIXKIT_KEYS", "a left");
    // bioskey(1) only looks and bioskey(0) waits and takes. However often the program looks, an
    // unmarked key stays hidden until a wait.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(0), 0x1E61);
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(0), 0x4B00);
    // Used up: Escape for ever, given to waits only.
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(0), 0x011B);
    EXPECT_EQ(bioskey(0), 0x011B);
    EXPECT_EQ(bioskey(2), 0);
}

TEST_F(KeyboardTest, TypedAheadKeysWaitAsSoonAsTheKeyBeforeIsTaken) {
    Restart("PIXKIT_KEYS", "!u !i m");
    EXPECT_EQ(bioskey(1), 0x1675);
    EXPECT_EQ(bioskey(1), 0x1675); // looking does not take it
    EXPECT_EQ(bioskey(0), 0x1675);
    EXPECT_EQ(bioskey(1), 0x1769);
    EXPECT_EQ(bioskey(0), 0x1769);
    // "m" has no mark, so looking finds nothing although both keys before it have been taken.
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(0), 0x326D);
}

TEST_F(KeyboardTest, CountedKeysArriveAfterThatManyPolls) {
    Restart("PIXKIT_KEYS", "space@3 q@0 r@2");
    // The count starts once the key before has been taken. With @3, three looks find nothing and
    // the fourth finds the key, which then stays until a wait takes it.
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(1), 0x3920); // the fourth poll sees it
    EXPECT_EQ(bioskey(1), 0x3920);
    EXPECT_EQ(bioskey(0), 0x3920);
    EXPECT_EQ(bioskey(1), 0x1071); // @0: at the first poll
    EXPECT_EQ(bioskey(0), 0x1071);
    EXPECT_EQ(bioskey(0), 0x1372); // a wait takes a key at once, whatever its mark
    EXPECT_EQ(bioskey(0), 0x011B);
}

TEST_F(KeyboardTest, WithoutScriptOrLiveKeyboardEveryKeyIsEscape) {
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(0), 0x011B);
    Restart("PIXKIT_KEYS", ""); // set but empty: a script of no keys
    EXPECT_EQ(bioskey(0), 0x011B);
}

TEST_F(KeyboardTest, ABadWordIsAConfigurationError) {
    // Set by hand so that the script is still unread here: the exit has to come from bioskey,
    // which EXPECT_EXIT runs in a child process while the test itself carries on.
    setenv("PIXKIT_KEYS", "a b escape c", 1);
    pc::testing::ResetMachine();
    EXPECT_EXIT(bioskey(0), ::testing::ExitedWithCode(253), "PIXKIT_KEYS: \"escape\" is not a key");
}

} // namespace
} // namespace pc::test
