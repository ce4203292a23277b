// The text screen as real text on a terminal: characters in UTF-8, the PC
// attributes as the terminal's (normal text in the terminal's own colours,
// reverse as reverse video, blink as blink, other colours as the sixteen
// terminal colours).
#pragma once

#include <string>

#include "../../display.h"

namespace pc {

// The whole screen: each of the 25 rows put at its place (clipped to
// `columns` x `rows` of the terminal), attributes reset at the end.
std::string TextScreenSequence(const DisplayMemory &display, bool monochrome, int columns, int rows);

// The terminal attributes (SGR parameters) for a PC attribute.
std::string AttributeParameters(uint8_t attribute, bool monochrome);

} // namespace pc
