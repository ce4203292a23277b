// The terminal's bytes decoded to PC key events: sequences of the common
// terminals, a lone Escape told apart by time, answers taken out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitors/terminal/keys.h"

namespace pc {
namespace {

constexpr uint16_t Ev(unsigned scan, unsigned character) { return static_cast<uint16_t>(scan << 8 | character); }

// Every key the bytes give, all fed at time 0 and read long after.
std::vector<uint16_t> Decode(const std::string &bytes) {
    TerminalKeyDecoder decoder;
    decoder.Feed(bytes, 0);
    std::vector<uint16_t> keys;
    while (auto key = decoder.Next(1000)) keys.push_back(*key);
    return keys;
}

struct Case {
    const char *bytes;
    std::vector<uint16_t> keys;
};

TEST(TerminalKeys, SequencesOfCommonTerminalsGivePcKeys) {
    const Case cases[] = {
        // xterm / VT arrows, normal and application cursor mode
        {"\x1b[A", {Ev(72, 0)}}, {"\x1b[B", {Ev(80, 0)}}, {"\x1b[C", {Ev(77, 0)}}, {"\x1b[D", {Ev(75, 0)}},
        {"\x1bOA", {Ev(72, 0)}}, {"\x1bOD", {Ev(75, 0)}},
        // Home and End: xterm, application mode, VT220, rxvt
        {"\x1b[H", {Ev(71, 0)}}, {"\x1bOF", {Ev(79, 0)}}, {"\x1b[1~", {Ev(71, 0)}}, {"\x1b[4~", {Ev(79, 0)}},
        {"\x1b[7~", {Ev(71, 0)}}, {"\x1b[8~", {Ev(79, 0)}},
        // Insert, Delete, Page Up, Page Down
        {"\x1b[2~", {Ev(82, 0)}}, {"\x1b[3~", {Ev(83, 0)}}, {"\x1b[5~", {Ev(73, 0)}}, {"\x1b[6~", {Ev(81, 0)}},
        // function keys: SS3 F1-F4, VT220 F1-F10, the Linux console's F1-F5
        {"\x1bOP", {Ev(59, 0)}}, {"\x1bOS", {Ev(62, 0)}}, {"\x1b[11~", {Ev(59, 0)}}, {"\x1b[15~", {Ev(63, 0)}},
        {"\x1b[17~", {Ev(64, 0)}}, {"\x1b[21~", {Ev(68, 0)}}, {"\x1b[[A", {Ev(59, 0)}}, {"\x1b[[E", {Ev(63, 0)}},
        // keypad 5 (xterm, application keypad)
        {"\x1b[E", {Ev(76, 0)}}, {"\x1bOu", {Ev(76, 0)}},
        // modifiers are dropped: Ctrl+Right is Right
        {"\x1b[1;5C", {Ev(77, 0)}}, {"\x1b[3;2~", {Ev(83, 0)}},
        // F11, F12 and unknown sequences give nothing
        {"\x1b[23~", {}}, {"\x1b[24~", {}}, {"\x1b[99~", {}}, {"\x1b[5X", {}},
        // single bytes
        {"\r", {Ev(0x1C, 13)}}, {"\t", {Ev(0x0F, 9)}}, {"\x7f", {Ev(0x0E, 8)}}, {"\x08", {Ev(0x0E, 8)}},
        {"\x01", {Ev(0x1E, 1)}}, {"\x1a", {Ev(0x2C, 26)}}, {"\x1c", {Ev(0, 0x1C)}},
        {"a", {Ev(0x1E, 'a')}}, {"A", {Ev(0x1E, 'A')}}, {"+", {Ev(0x0D, '+')}}, {" ", {Ev(0x39, ' ')}},
        // Alt+key: the key's scan code without a character
        {"\x1bx", {Ev(0x2D, 0)}},
        // Escape Escape: the first stands alone; Escape then Enter too
        {"\x1b\x1b[A", {Ev(1, 27), Ev(72, 0)}}, {"\x1b\r", {Ev(1, 27), Ev(0x1C, 13)}},
        // several keys in one read
        {"u\x1b[Cd", {Ev(0x16, 'u'), Ev(77, 0), Ev(0x20, 'd')}},
        // UTF-8: characters of the PC's set, others dropped, broken bytes dropped
        {"\xc3\xa9", {Ev(0, 0x82)}}, {"\xe2\x96\x91", {Ev(0, 0xB0)}}, {"\xe4\xb8\xad", {}}, {"\x80q", {Ev(0x10, 'q')}},
    };
    for (const Case &c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << "bytes: " << testing::PrintToString(std::string(c.bytes));
}

TEST(TerminalKeys, LoneEscapeIsTheEscapeKeyOnceTheTimeoutHasPassed) {
    TerminalKeyDecoder decoder;
    decoder.Feed("\x1b", 100);
    EXPECT_FALSE(decoder.Next(100).has_value()); // may be the start of a sequence
    EXPECT_FALSE(decoder.Next(100 + TerminalKeyDecoder::kEscapeTimeoutMs - 1).has_value());
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.Next(100 + TerminalKeyDecoder::kEscapeTimeoutMs), Ev(1, 27));
    EXPECT_FALSE(decoder.Pending());
}

TEST(TerminalKeys, SequenceSplitAcrossReadsWithinTheTimeoutIsOneKey) {
    TerminalKeyDecoder decoder;
    decoder.Feed("\x1b[", 0);
    EXPECT_FALSE(decoder.Next(10).has_value());
    decoder.Feed("6~", 20);
    EXPECT_EQ(decoder.Next(20), Ev(81, 0));
}

TEST(TerminalKeys, BytesAfterAPauseDoNotJoinAWaitingEscape) {
    // Escape pressed, not read before the timeout; then 'q' typed: two keys.
    TerminalKeyDecoder decoder;
    decoder.Feed("\x1b", 0);
    decoder.Feed("q", 500);
    EXPECT_EQ(decoder.Next(500), Ev(1, 27));
    EXPECT_EQ(decoder.Next(500), Ev(0x10, 'q'));
    // An unfinished sequence that timed out: Escape, then the rest as typed.
    TerminalKeyDecoder broken;
    broken.Feed("\x1b[", 0);
    EXPECT_EQ(broken.Next(100), Ev(1, 27));
    EXPECT_EQ(broken.Next(100), Ev(0x1A, '['));
}

TEST(TerminalKeys, AnswersAreTakenOutOfTheKeys) {
    TerminalKeyDecoder decoder;
    // kitty's graphics answer, the cell size, the device attributes with
    // sixel (4), with a key typed among them.
    decoder.Feed("\x1b_Gi=31;OK\x1b\\" "\x1b[6;20;10t" "x" "\x1b[?62;4;22c", 0);
    EXPECT_EQ(decoder.Next(0), Ev(0x2D, 'x'));
    EXPECT_FALSE(decoder.Next(1000).has_value());
    const TerminalAnswers &answers = decoder.answers();
    EXPECT_TRUE(answers.kitty);
    EXPECT_TRUE(answers.device_attributes);
    EXPECT_TRUE(answers.sixel);
    EXPECT_EQ(answers.cell_width, 10);
    EXPECT_EQ(answers.cell_height, 20);

    TerminalKeyDecoder plain; // a terminal without either
    plain.Feed("\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?1;2c", 0);
    EXPECT_FALSE(plain.Next(1000).has_value());
    EXPECT_TRUE(plain.answers().device_attributes);
    EXPECT_FALSE(plain.answers().sixel);
    EXPECT_FALSE(plain.answers().kitty);
}

} // namespace
} // namespace pc
