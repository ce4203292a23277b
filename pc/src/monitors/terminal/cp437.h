// The PC's character set (code page 437) and Unicode, for showing the text
// screen on a terminal and for reading non-ASCII keys from it.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// The Unicode character the PC shows for `character` (0 and 255 show blank,
// 1..31 the PC's pictures, 127 the house).
char32_t Cp437ToUnicode(uint8_t character);

// The PC character that shows `codepoint`, if the PC has one (ASCII 32..126
// is itself; 128..254 and the pictures 1..31 are looked up).
std::optional<uint8_t> UnicodeToCp437(char32_t codepoint);

// Appends `codepoint` encoded as UTF-8 to `out` (which has room for 4).
int EncodeUtf8(char32_t codepoint, char *out);

} // namespace pc
