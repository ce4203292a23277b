// PC key events: the one place that maps characters and key names to PC
// scan codes, for the key script and the monitors' live keyboards alike.
//
// A key event is scan code << 8 | character, as bioskey(0) returns it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

inline constexpr uint16_t kEscapeEvent = 0x011B;

// The event of typing a printable character (33..126, or 32 for the space
// bar) on a US keyboard; nullopt for other bytes.
std::optional<uint16_t> EventForCharacter(unsigned char character);

// The event of a named key (esc, enter, space, bs, tab, left, right, up,
// down, home, end, pgup, pgdn, ins, del, f1..f10, ctrl-a..ctrl-z), the name
// matched without regard to case; nullopt for an unknown name.
std::optional<uint16_t> EventForName(std::string_view name);

} // namespace pc
