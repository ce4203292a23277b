// Every configuration variable: good values are taken, a bad one stops the
// program with a message naming it and status 253.
#include "config.h"
#include "pc/graphics.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

class ConfigTest : public PcTest {};

// Each row pairs one variable with one unacceptable value. A variable may appear more than once,
// as PIXKIT_MEMORY does with a word and with an unknown suffix.
TEST_F(ConfigTest, BadValuesStopWithTheVariablesName) {
    struct Case {
        const char *variable, *value;
    } cases[] = {
        {"PIXKIT_MONITOR", "tv"},       {"PIXKIT_MONITOR", "None"},   {"PIXKIT_ADAPTER", "svga"},
        {"PIXKIT_ADAPTER", "VGA"},      {"PIXKIT_SOUND", "yes"},      {"PIXKIT_MEMORY", "lots"},
        {"PIXKIT_MEMORY", "1T"},        {"PIXKIT_PHOSPHOR", "blue"},  {"PIXKIT_TERMINAL", "vt100"},
        {"PIXKIT_KEYS", "enter nokey"},
    };
    for (const Case &c : cases) {
        setenv(c.variable, c.value, 1);
        // The reset comes after setenv, so getmaxx() has to build a machine from the new value
        // instead of using one that already exists.
        pc::testing::ResetMachine();
        // EXPECT_EXIT runs getmaxx() in a child process, so the exit ends only the child and the
        // loop goes on.
        EXPECT_EXIT(getmaxx(), ::testing::ExitedWithCode(253), std::string("^pixkit: ") + c.variable)
            << c.variable << "=" << c.value;
        // A bad value left set could stop a later case under the wrong variable's name.
        unsetenv(c.variable);
    }
}

TEST_F(ConfigTest, GoodValuesAreTakenAndEmptyMeansUnset) {
    setenv("PIXKIT_SOUND", "off", 1);
    setenv("PIXKIT_PHOSPHOR", "amber", 1);
    setenv("PIXKIT_TERMINAL", "sixel", 1);
    setenv("PIXKIT_ADAPTER", "", 1);
    setenv("PIXKIT_MEMORY", "", 1);
    pc::testing::ResetMachine();
    const Config &config = Machine::Get().config();
    EXPECT_FALSE(config.sound);
    EXPECT_EQ(config.phosphor, Phosphor::Amber);
    EXPECT_EQ(config.terminal, TerminalDrawing::Sixel);
    EXPECT_EQ(config.adapter.driver, VGA);
    // That is 1073741824 bytes, the default that HeapTest also expects.
    EXPECT_EQ(config.memory, uint64_t{1} << 30);
    EXPECT_STREQ(Machine::Get().monitor().Name(), "none");
    EXPECT_FALSE(config.keys.has_value());
}

} // namespace
} // namespace pc::test
