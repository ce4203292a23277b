// The kernel's 8 x 8 bitmap font.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int kGlyphSize = 8;

// The 8 rows of a character's cell, the top row first; bit 7 of a row is
// the cell's leftmost pixel.
const uint8_t *Glyph(unsigned char character);

} // namespace pc
