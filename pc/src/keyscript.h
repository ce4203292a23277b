// PC key events and the key script (PIXKIT_KEYS).
//
// A key event is scan code << 8 | character, as bioskey(0) returns it. The
// tables here are the one place that maps characters and key names to PC
// scan codes; the monitors' live keyboards use them too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

namespace pc {

inline constexpr uint16_t kEscapeEvent = 0x011B;

// The event of typing a printable character (33..126, or 32 for the space
// bar) on a US keyboard; nullopt for other bytes.
std::optional<uint16_t> EventForCharacter(unsigned char character);

// The event of a named key (esc, enter, space, bs, tab, left, right, up,
// down, home, end, pgup, pgdn, ins, del, f1..f10, ctrl-a..ctrl-z), the name
// matched without regard to case; nullopt for an unknown name.
std::optional<uint16_t> EventForName(std::string_view name);

// Parses a whole script: words separated by blanks, each a key with an
// optional leading '!' (typed ahead) or trailing "@N" (arrives after N
// polls). Returns nullopt and the offending word for a word that is not a
// key.
std::optional<std::vector<ScriptKey>> ParseKeyScript(std::string_view script, std::string *bad_word);

// The script being played: what bioskey(1) sees and what bioskey(0) takes.
class KeyScript {
public:
    explicit KeyScript(std::vector<ScriptKey> keys) : keys_(std::move(keys)) {}

    // bioskey(1): the event of the next key if it has arrived, else 0.
    // Counts the poll.
    uint16_t Poll();

    // bioskey(0): takes the next key whatever its mark; Escape once the
    // script is used up.
    uint16_t Take();

    bool UsedUp() const { return next_ >= keys_.size(); }

private:
    std::vector<ScriptKey> keys_;
    std::size_t next_ = 0;
    uint32_t polls_ = 0; // bioskey(1) calls since the last key was taken
};

} // namespace pc
